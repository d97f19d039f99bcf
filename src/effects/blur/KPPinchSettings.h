#pragma once

// Pinch's panel: "Amount" from 0 to 2, shown 0..100.

#include "effects/blur/KPDistortSliderSettings.h"

class KPPinchSettings : public KPDistortSliderSettings {
 protected:
  KPPinchSettings() : KPDistortSliderSettings(std::vector<Section>{{"Amount", "pinchAmount", 2}}) {}
};
