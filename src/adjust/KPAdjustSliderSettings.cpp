/*
 * Ties one slider to the property the current category picks: updateSlider reads it,
 * updateSettings writes it, and both do nothing when currentProperty answers null.
 */
#include "adjust/KPAdjustSliderSettings.h"

#include "gpu/KPLayerAdjust.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

std::optional<std::vector<std::string>> KPAdjustSliderSettings::getSettingNames() {
  std::vector<std::string> names;
  for (const auto& category : categories_) names.push_back(L(category.label));
  return names;
}

double* KPAdjustSliderSettings::currentProperty() const {
  // The negative test comes first because the cast to size_t would turn -1 into a huge number.
  if (!adjust() || mCurrentCatagory < 0 || size_t(mCurrentCatagory) >= categories_.size()) return nullptr;
  return categories_[size_t(mCurrentCatagory)].property(*adjust());
}

void KPAdjustSliderSettings::updateSlider() {
  const double* property = currentProperty();
  if (const auto slider = sliderView(); slider && property) slider->setValue(float(*property));
}

void KPAdjustSliderSettings::updateSettings() {
  double* property = currentProperty();
  if (const auto slider = sliderView(); slider && property) *property = double(slider->value());
}
