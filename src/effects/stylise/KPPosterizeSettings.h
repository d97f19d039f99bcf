#pragma once

// Posterize's panel: one section, "Levels", whose slider (0..100) sets "posterizeLevels".

#include "colortools/KPColorToolSliderSettings.h"

class KPPosterizeSettings : public KPColorToolSliderSettings {
 protected:
  KPPosterizeSettings() : KPColorToolSliderSettings(std::vector<Section>{{"Levels", "posterizeLevels"}}) {}
};
