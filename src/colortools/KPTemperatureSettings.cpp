/*
 * Builds a ramp image for each of its two sections from the filter's own colours, so track and
 * effect agree, and puts the current one on the slider when that updates. The images are made when
 * an update first finds them empty.
 */
#include "colortools/KPTemperatureSettings.h"

#include "adjust/KPAdjustTrackImages.h"
#include "colortools/KPTemperatureFilter.h"
#include "uikit/oZSlider.h"

namespace {

oZRGBAColor bytesOf(const KPTemperatureFilter::Colour& colour) {
  return {{uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), 255}};
}

}  // namespace

KPTemperatureSettings::KPTemperatureSettings()
    : KPColorToolSliderSettings(
          {{"Temperature", "temperatureTemperature", 200, -0.5f}, {"Tint", "temperatureTint", 200, -0.5f}}) {}

void KPTemperatureSettings::createSliderImages() {
  temperatureSliderImage_ = adjusttracks::horizontalRamp(bytesOf(KPTemperatureFilter::kCool),
                                                         bytesOf(KPTemperatureFilter::kWarm), 2);
  tintSliderImage_ = adjusttracks::horizontalRamp(bytesOf(KPTemperatureFilter::kGreen),
                                                  bytesOf(KPTemperatureFilter::kMagenta), 2);
  temperatureSliderImage_.forceDirty();
  tintSliderImage_.forceDirty();
}

void KPTemperatureSettings::updateSlider() {
  // Another section index leaves the slider untouched, the base update included.
  if (mCurrentCatagory != 0 && mCurrentCatagory != 1) return;
  if (temperatureSliderImage_.isEmpty()) createSliderImages();
  // The base updates the slider first; the track image goes on after it and so has the last word.
  KPColorToolSliderSettings::updateSlider();
  auto& track = mCurrentCatagory == 0 ? temperatureSliderImage_ : tintSliderImage_;
  if (const auto image = track.getUIImage(); image && sliderView()) sliderView()->setSliderImage(*image);
}
