#pragma once

// Threshold's panel: one section, "Threshold", whose slider (0..100) sets "thresholdValue".

#include "colortools/KPColorToolSliderSettings.h"

class KPThresholdSettings : public KPColorToolSliderSettings {
 protected:
  KPThresholdSettings() : KPColorToolSliderSettings(std::vector<Section>{{"Threshold", "thresholdValue"}}) {}
};
