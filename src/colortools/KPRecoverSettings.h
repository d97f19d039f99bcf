#pragma once

// Recover's panel: sections "Shadows", "Highlights" and "Details", each on
// the panel's slider (0..100).

#include "colortools/KPColorToolSliderSettings.h"

class KPRecoverSettings : public KPColorToolSliderSettings {
 protected:
  KPRecoverSettings()
      : KPColorToolSliderSettings(std::vector<Section>{{"Shadows", "recoverShadow"},
                                                       {"Highlights", "recoverHighlight"},
                                                       {"Details", "recoverDetails"}}) {}
};
