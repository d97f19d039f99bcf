#pragma once

// The settings of the three gradient tools: a tip only.

#include "maskscreens/oZTipMaskSettings.h"

class oZGradientSettings : public oZTipMaskSettings {
 public:
  static constexpr const char* kTip = "Tap and drag to create gradient.";

 protected:
  oZGradientSettings() : oZTipMaskSettings(kTip) {}
};
