/*
 * Describes the clone panel purely as data: the constructor fills in a design for the shared panel
 * base and overrides no behaviour.
 */
#include "brushsettings/KPCloneSettings.h"

#include "brushsettings/KPBrushPresetTables.h"
#include "features/oZFeatureSettingsStore.h"

KPCloneSettings::KPCloneSettings()
    : KPBrushSettingsPanel(Design{
          .className = "KPCloneSettings",
          .sections = {{"Presets", kPresetStrip},
                       {"Brush Size", kSlider | kSizeLabel, SliderRole::Size},
                       {"Settings", kDesignerButton | kFlipH | kFlipV}},
          .sizeFactor = 100,
          .firstSize = 40,
          .presets = &KPBrushPresetTables::clonePresets(),
          .thumbnail =
              [](int64_t row) {
                // The row is first mapped to its paint preset, whose picture it shares. Picture
                // names count from 1, so paint index 0 gives "brushPreset1".
                return "brushPreset" +
                       std::to_string(KPBrushPresetTables::paintIndexOfCloneRow(int(row)) + 1);
              },
          .designerType = 3,
          .extraReset = [](oZFeatureSettingsStore& store) { store.resetClone(); },
      }) {}
