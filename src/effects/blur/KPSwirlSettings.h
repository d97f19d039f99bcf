#pragma once

// Swirl's panel: "Amount" from -1 to 1, shown -50..50.

#include "effects/blur/KPDistortSliderSettings.h"

class KPSwirlSettings : public KPDistortSliderSettings {
 protected:
  KPSwirlSettings()
      : KPDistortSliderSettings(std::vector<Section>{{"Amount", "swirlAmount", 2, -1, 100, -0.5f}}) {}
};
