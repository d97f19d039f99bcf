#pragma once

// The rectangle's settings: the ellipse's panel with a corner radius
// slider and rectangle type images. Smoothness and type are shared.

#include "maskscreens/oZShapeMaskSettings.h"

class oZRectMaskSettings : public oZShapeMaskSettings {
 protected:
  oZRectMaskSettings()
      : oZShapeMaskSettings(
            {"Rectangle type",
             {"maskRectInside", "maskRectOutside", "maskRectGradInside", "maskRectGradOutside"},
             true}) {}
};
