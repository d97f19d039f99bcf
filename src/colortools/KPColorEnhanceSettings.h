#pragma once

// Colour enhance's panel: sections "Red", "Green" and "Blue", the slider
// shown as -100..100.

#include "colortools/KPColorToolSliderSettings.h"

class KPColorEnhanceSettings : public KPColorToolSliderSettings {
 protected:
  KPColorEnhanceSettings()
      : KPColorToolSliderSettings(std::vector<Section>{{"Red", "colorEnhanceRed", 200, -0.5f},
                                                       {"Green", "colorEnhanceGreen", 200, -0.5f},
                                                       {"Blue", "colorEnhanceBlue", 200, -0.5f}}) {}
};
