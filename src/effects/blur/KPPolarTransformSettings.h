#pragma once

// Planet's panel: "Zoom", "Gravity", "Size", "Rotate", "Fade" and "Twist", each
// a store value shown 0..100; every slider reports while it is dragged.

#include "effects/blur/KPDistortSliderSettings.h"

class KPPolarTransformSettings : public KPDistortSliderSettings {
 protected:
  KPPolarTransformSettings()
      : KPDistortSliderSettings(std::vector<Section>{{"Zoom", "polarZoom"},
                                                     {"Gravity", "polarGravity"},
                                                     {"Size", "polarSize"},
                                                     {"Rotate", "polarRotation"},
                                                     {"Fade", "polarFade"},
                                                     {"Twist", "polarTwist"}}) {}
};
