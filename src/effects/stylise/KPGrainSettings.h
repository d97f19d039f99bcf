#pragma once

// Grain's panel: one section, "Strength", whose slider (0..100) sets "grainStrength".

#include "colortools/KPColorToolSliderSettings.h"

class KPGrainSettings : public KPColorToolSliderSettings {
 protected:
  KPGrainSettings() : KPColorToolSliderSettings(std::vector<Section>{{"Strength", "grainStrength"}}) {}
};
