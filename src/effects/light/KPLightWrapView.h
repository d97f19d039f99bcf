#pragma once

// The light wrap's tool view in the Kova interface: publishes only
// "mustRender" and "paramID", so the filter takes every value from the
// store; releasing it resets the light-wrap group.

#include "colortools/KPColorToolView.h"

class KPLightWrapView : public KPColorToolView {
 protected:
  explicit KPLightWrapView(plat::Rect frame);
};
