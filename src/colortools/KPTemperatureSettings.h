#pragma once

// Temperature's panel: sections "Temperature" and "Tint", the slider shown as
// -100..100 on a track from cool to warm or from green to magenta.

#include "colortools/KPColorToolSliderSettings.h"
#include "core/oZImage.h"

class KPTemperatureSettings : public KPColorToolSliderSettings {
 public:
  void createSliderImages();
  void updateSlider() override;
  const oZImage& temperatureSliderImage() const { return temperatureSliderImage_; }
  const oZImage& tintSliderImage() const { return tintSliderImage_; }

 protected:
  KPTemperatureSettings();

 private:
  oZImage temperatureSliderImage_;
  oZImage tintSliderImage_;
};
