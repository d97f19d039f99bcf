#pragma once

// Resize's panel: "Horizontal" and "Vertical", each slider showing twice its
// store value (0..0.5 shown 0..100).

#include "effects/blur/KPDistortSliderSettings.h"

class KPResizeSettings : public KPDistortSliderSettings {
 protected:
  KPResizeSettings()
      : KPDistortSliderSettings(std::vector<Section>{{"Horizontal", "resizeHorizontal", 0.5f},
                                                     {"Vertical", "resizeVertical", 0.5f}}) {}
};
