/*
 * Sets up the paint panel by handing one filled-in design, with its presets and user library, to
 * the shared panel base.
 */
#include "brushsettings/KPPaintSettings.h"

#include "brushes/KPBrushSettingsLib.h"
#include "brushsettings/KPBrushPresetTables.h"

// The thumbnail name is the row plus one, so row 21, the last built-in preset, shows
// "brushPreset22". The clone panel builds the same names from its mapped rows.
KPPaintSettings::KPPaintSettings()
    : KPBrushSettingsPanel(Design{
          .className = "KPPaintSettings",
          .sections = {{"Presets", kPresetStrip},
                       {"Settings", kSlider | kSizeLabel | kColorButton | kDesignerButton, SliderRole::Size},
                       {"Zoom", kZoomCheck}},
          .sizeFactor = 100,
          .firstSize = 10,
          .firstColor = plat::graphics::Color::black(),
          .presets = &KPBrushPresetTables::paintPresets(),
          .library = &KPBrushSettingsLib::normalBrushSettingsLib,
          .thumbnail = [](int64_t row) { return "brushPreset" + std::to_string(row + 1); },
          .designerType = 0,
          .delegatesDesigner = true,
      }) {}
