/*
 * Runs a panel of two slider sections. Amount is left to the base class through its store key,
 * while Opacity has no key and is read and written here.
 */
#include "effects/stylise/KPReflectorSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSlider.h"

namespace {
// Opacity's index in the constructor's section list; the two must stay in step.
constexpr int64_t kOpacity = 1;
}  // namespace

KPReflectorSettings::KPReflectorSettings()
    : KPColorToolSliderSettings(std::vector<Section>{{"Amount", "reflectorAmount"}, {"Opacity", nullptr}}) {}

void KPReflectorSettings::updateSlider() {
  const auto slider = sliderView();
  if (mCurrentCatagory != kOpacity || !slider) return KPColorToolSliderSettings::updateSlider();
  slider->setMinValueMaxScaleBias(0, 1, 100, 0);
  // A transparency of 0.25 puts the slider at 0.75, shown as 75.
  slider->setValue(float(1 - oZAppData::getAppData()->featureSettings()->reflectorTransparency()));
}

void KPReflectorSettings::updateSettings() {
  const auto slider = sliderView();
  if (mCurrentCatagory != kOpacity || !slider) return KPColorToolSliderSettings::updateSettings();
  oZAppData::getAppData()->featureSettings()->setReflectorTransparency(1 - double(slider->value()));
}
