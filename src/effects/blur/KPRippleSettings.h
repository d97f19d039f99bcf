#pragma once

// Ripple's panel: "Frequency" (the slider shows 1 - the stored value), "Amplitude"
// and "Aspect", each shown 0..100.

#include "effects/blur/KPDistortSliderSettings.h"

class KPRippleSettings : public KPDistortSliderSettings {
 protected:
  KPRippleSettings()
      : KPDistortSliderSettings(std::vector<Section>{{"Frequency", "rippleFrequency", -1, 1},
                                                     {"Amplitude", "rippleAmplitude"},
                                                     {"Aspect", "rippleAspect"}}) {}
};
