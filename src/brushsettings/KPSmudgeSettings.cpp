/*
 * Sets up the smudge panel by handing one filled-in design to the shared panel base, adding no
 * behaviour.
 */
#include "brushsettings/KPSmudgeSettings.h"

#include "brushsettings/KPBrushPresetTables.h"
#include "features/oZFeatureSettingsStore.h"

// Thumbnail names count from 1, so row 0 shows "smudgeBrush1" and row 7, the last preset,
// "smudgeBrush8".
KPSmudgeSettings::KPSmudgeSettings()
    : KPBrushSettingsPanel(Design{
          .className = "KPSmudgeSettings",
          .sections = {{"Presets", kPresetStrip},
                       {"Brush Size", kSlider | kSizeLabel | kDesignerButton, SliderRole::Size}},
          .sizeFactor = 200,
          .firstSize = 50,
          .firstColor = plat::graphics::Color::black(),
          .presets = &KPBrushPresetTables::smudgePresets(),
          .thumbnail = [](int64_t row) { return "smudgeBrush" + std::to_string(row + 1); },
          .designerType = 2,
          .extraReset = [](oZFeatureSettingsStore& store) { store.resetSmudgeBrushParams(); },
      }) {}
