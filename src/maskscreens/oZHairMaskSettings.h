#pragma once

// The hair refine tool's settings: a tip only.

#include "maskscreens/oZTipMaskSettings.h"

class oZHairMaskSettings : public oZTipMaskSettings {
 public:
  static constexpr const char* kTip =
      "Paint the area where mask for the hair should be refined and then press the apply button.";

 protected:
  oZHairMaskSettings() : oZTipMaskSettings(kTip) {}
};
