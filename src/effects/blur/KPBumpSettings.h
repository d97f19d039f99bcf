#pragma once

// Bump's panel: "Amount" from 0 to 1, shown 0..100.

#include "effects/blur/KPDistortSliderSettings.h"

class KPBumpSettings : public KPDistortSliderSettings {
 protected:
  KPBumpSettings() : KPDistortSliderSettings(std::vector<Section>{{"Amount", "bumpAmount"}}) {}
};
