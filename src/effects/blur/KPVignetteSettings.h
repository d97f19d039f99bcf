#pragma once

// Vignette's panel: "Brighten" (shown -100..100), "Fade" and "Blur" (shown
// 0..100), each a slider over its store value.

#include "colortools/KPColorToolSliderSettings.h"

class KPVignetteSettings : public KPColorToolSliderSettings {
 protected:
  KPVignetteSettings()
      : KPColorToolSliderSettings(std::vector<Section>{{"Brighten", "vignetteBrightness", 200, -0.5f},
                                                       {"Fade", "vignetteFade"},
                                                       {"Blur", "vignetteBlur"}}) {}
};
