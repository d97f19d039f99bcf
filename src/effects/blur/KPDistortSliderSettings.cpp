/*
 * Maps the current section's store value to the slider and back, updateSlider inverting the line
 * that updateSettings applies.
 */
#include "effects/blur/KPDistortSliderSettings.h"

#include "colortools/KPColorToolFilter.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

std::optional<std::vector<std::string>> KPDistortSliderSettings::getSettingNames() {
  std::vector<std::string> names;
  for (const auto& section : sections_) names.push_back(L(section.name));
  return names;
}

const KPDistortSliderSettings::Section* KPDistortSliderSettings::currentSection() const {
  // The negative test comes first because a cast to size_t would turn -1 into a huge index.
  if (mCurrentCatagory < 0 || size_t(mCurrentCatagory) >= sections_.size()) return nullptr;
  return &sections_[size_t(mCurrentCatagory)];
}

void KPDistortSliderSettings::updateSlider() {
  const Section* section = currentSection();
  const auto slider = sliderView();
  if (!section || !section->key || !slider) return;
  slider->setMinValueMaxScaleBias(0, 1, section->scale, section->bias);
  // With factor 2 and offset -1, a stored 0.5 shows as (0.5 + 1) / 2 = 0.75, and updateSettings
  // turns 0.75 back into 0.5. The factor must not be zero.
  slider->setValue((KPColorToolFilter::storeValue(section->key) - section->offset) / section->factor);
}

void KPDistortSliderSettings::updateSettings() {
  const Section* section = currentSection();
  const auto slider = sliderView();
  if (!section || !section->key || !slider) return;
  const float value = slider->value() * section->factor + section->offset;
  oZAppData::getAppData()->featureSettings()->setValueForKey(plat::Value(double(value)), section->key);
}
