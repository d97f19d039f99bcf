/*
 * Shows either the gradient or the opacity slider, depending on the chosen category, and carries
 * values between those controls and the settings store. updateSlider goes from store to control,
 * updateOtherSettings from control to store.
 */
#include "effects/light/KPLongShadowSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

namespace {
oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}
}  // namespace

std::optional<std::vector<std::string>> KPLongShadowSettings::getSettingNames() {
  // The order must follow the Category values: index 0 is kGradient, index 1 is kFill.
  return std::vector<std::string>{L("Gradient"), L("Fill")};
}

void KPLongShadowSettings::updateSlider() {
  const auto slider = sliderView();
  if (!slider || !gradientView()) return;
  slider->setAlpha(mCurrentCatagory == kFill ? 1 : 0);
  if (mCurrentCatagory == kFill) {
    slider->setMinValueMaxScaleBias(0, 1, 100, 0);
    slider->setValue(store().longShadowOpacity());
  }
  showGradient(mCurrentCatagory == kGradient);
}

std::shared_ptr<KPGradient> KPLongShadowSettings::storeGradient() const {
  return store().longShadowGradient();
}

void KPLongShadowSettings::setStoreGradient(std::shared_ptr<KPGradient> gradient) {
  store().setLongShadowGradient(std::move(gradient));
}

void KPLongShadowSettings::updateOtherSettings() {
  // The slider still exists while hidden under Gradient, so the category check keeps its value
  // from being written as an opacity.
  if (const auto slider = sliderView(); slider && mCurrentCatagory == kFill)
    store().setLongShadowOpacity(slider->value());
}
