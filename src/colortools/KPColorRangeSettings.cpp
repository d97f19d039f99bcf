/*
 * Keeps the range slider, the raised panel and the store in step. Changes pass through the store,
 * and the controls are then refreshed from it.
 */
#include "colortools/KPColorRangeSettings.h"

#include "colortools/KPColorRangeExtension.h"
#include "core/oZAppData.h"
#include "features/KPToolExtendedSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSlider.h"

void KPColorRangeSettings::viewDidLoad() {
  KPColorToolSliderSettings::viewDidLoad();
  if (const auto slider = sliderView()) slider->setShowBubbleOnTopView(true);
}

std::shared_ptr<KPToolExtendedSettings> KPColorRangeSettings::createSettings() {
  return plat::ui::ViewController::make<KPColorRangeExtension>();
}

void KPColorRangeSettings::updateSettings() {
  KPColorToolSliderSettings::updateSettings();
  syncExtendesControls();
}

void KPColorRangeSettings::doReset() {
  // The store is reset first, because the raised panel reads its values from there; the host hears
  // of it last, as a final change, once the controls are up to date.
  oZAppData::getAppData()->featureSettings()->resetSelectiveColor();
  updateSlider();
  syncExtendesControls();
  tellHost(true);
}

void KPColorRangeSettings::sliderValueWillChange(oZSlider& slider) {
  KPColorToolSliderSettings::sliderValueWillChange(slider);
  // Paired with unhide in sliderValueChanged; the raised panel may not exist yet.
  if (mExtendedSettings) mExtendedSettings->hideBackground();
}

void KPColorRangeSettings::sliderValueChanged(oZSlider& slider, float value) {
  KPColorToolSliderSettings::sliderValueChanged(slider, value);
  if (mExtendedSettings) mExtendedSettings->unhide();
}
