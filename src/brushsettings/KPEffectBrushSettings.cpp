/*
 * Sets up the effect panel by handing one filled-in design to the shared panel base, with no
 * behaviour of its own.
 */
#include "brushsettings/KPEffectBrushSettings.h"

#include "brushes/KPBrushSettingsLib.h"
#include "brushsettings/KPBrushPresetTables.h"

// Rows count from 0 and picture names from 1, so row 0 shows "effectBrush1.png"; unlike the paint
// thumbnails, these names carry the file extension.
KPEffectBrushSettings::KPEffectBrushSettings()
    : KPBrushSettingsPanel(Design{
          .className = "KPEffectBrushSettings",
          .sections = {{"Presets", kPresetStrip},
                       {"Settings", kSlider | kSizeLabel | kColorButton | kDesignerButton, SliderRole::Size}},
          .sizeFactor = 180,
          .firstSize = 20,
          .firstColor = plat::graphics::Color{1, 0, 0, 1},
          .presets = &KPBrushPresetTables::effectPresets(),
          .library = &KPBrushSettingsLib::effectBrushSettingsLib,
          .thumbnail = [](int64_t row) { return "effectBrush" + std::to_string(row + 1) + ".png"; },
          .designerType = 1,
          .delegatesDesigner = true,
          .showOutline = false,
          .deletion = DeleteStyle::Alert,
      }) {}
