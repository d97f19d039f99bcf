#pragma once

// The magic lasso's settings: a tip only (the tool works from the painted loop).

#include "maskscreens/oZTipMaskSettings.h"

class oZMagicLassoMaskSettings : public oZTipMaskSettings {
 public:
  static constexpr const char* kTip =
      "Mark the boundary of the object you want to extract and then press the apply button.";

 protected:
  oZMagicLassoMaskSettings() : oZTipMaskSettings(kTip) {}
};
