/*
 * Ties one slider to whichever row of the section table is current. Store values flow out to the
 * slider in updateSlider and back in updateSettings, both looking the row up through
 * currentSection and doing nothing without a row, a key or a slider. Storing a value does not
 * notify the host; tellHost does that separately.
 */
#include "colortools/KPColorToolSliderSettings.h"

#include "colortools/KPColorToolFilter.h"
#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

std::optional<std::vector<std::string>> KPColorToolSliderSettings::getSettingNames() {
  std::vector<std::string> names;
  for (const auto& section : sections_) names.push_back(L(section.name));
  return names;
}

// Names are listed in table order, so the index here picks the row of the same name. The pointer
// refers into sections_, so it must not outlive the panel.
const KPColorToolSliderSettings::Section* KPColorToolSliderSettings::currentSection() const {
  if (mCurrentCatagory < 0 || size_t(mCurrentCatagory) >= sections_.size()) return nullptr;
  return &sections_[size_t(mCurrentCatagory)];
}

void KPColorToolSliderSettings::updateSlider() {
  const Section* section = currentSection();
  const auto slider = sliderView();
  if (!section || !section->key || !slider) return;
  slider->setMinValueMaxScaleBias(0, 1, section->scale, section->bias);
  if (section->snapsAtHalf) slider->setSnapAt(0.5f);
  slider->setValue(KPColorToolFilter::storeValue(section->key));
}

void KPColorToolSliderSettings::updateSettings() {
  const Section* section = currentSection();
  const auto slider = sliderView();
  if (!section || !section->key || !slider) return;
  oZAppData::getAppData()->featureSettings()->setValueForKey(plat::Value(double(slider->value())),
                                                             section->key);
}

// The flag goes into the store before the host is called, so a host that reads it there sees the
// current kind of change.
void KPColorToolSliderSettings::tellHost(bool final) {
  oZAppData::getAppData()->featureSettings()->setFinalChange(final);
  if (const auto host = delegate())
    final ? host->toolSettingsParamsChanged() : host->toolSettingsParamsChanging();
}
