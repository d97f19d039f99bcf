#pragma once

// The reflector panel: "Amount" shows and sets reflectorAmount; "Opacity"
// shows 1 - reflectorTransparency and stores 1 - the slider as
// reflectorTransparency. Slider 0..100, continuous.

#include "colortools/KPColorToolSliderSettings.h"

class KPReflectorSettings : public KPColorToolSliderSettings {
 public:
  void updateSlider() override;
  void updateSettings() override;

 protected:
  KPReflectorSettings();
};
