#pragma once

// Clarity's panel: sections "Amount", "Radius" and "Vibrance", each on the
// panel's slider (0..100).

#include "colortools/KPColorToolSliderSettings.h"

class KPClaritySettings : public KPColorToolSliderSettings {
 protected:
  KPClaritySettings()
      : KPColorToolSliderSettings(std::vector<Section>{
            {"Amount", "clarityAmount"}, {"Radius", "clarityRadius"}, {"Vibrance", "clarityVibrance"}}) {}
};
