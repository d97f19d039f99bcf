/*
 * Lends the adjustment's own colour and position lists to the stop editor of the base class, shows
 * that editor in place of the slider, and reports a settled change to the host when a touch ends.
 */
#include "adjust/KPAdjustGradientLSettings.h"

#include "adjust/KPLayerAdjustGradientL.h"
#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

std::optional<std::vector<std::string>> KPAdjustGradientLSettings::getSettingNames() {
  return std::vector<std::string>{L("Gradient")};
}

KPAdjustStopsSettings::Stops KPAdjustGradientLSettings::stops() const {
  auto* kind = dynamic_cast<KPLayerAdjustGradientL*>(adjust().get());
  // For another kind of adjustment the Stops comes back without lists.
  return kind ? Stops{&kind->colors, &kind->positions} : Stops{};
}

void KPAdjustGradientLSettings::viewDidLoad() {
  KPAdjustStopsSettings::viewDidLoad();
  loadStopEditor();
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(std::shared_ptr<oZAutorotateHandler>(
      std::static_pointer_cast<KPAdjustGradientLSettings>(shared_from_this()),
      static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = appData->currentOrientation();
}

void KPAdjustGradientLSettings::updateSlider() {
  // Category 0 is the only one named above, so any other value leaves the views alone.
  if (mCurrentCatagory != 0) return;
  if (const auto slider = sliderView()) slider->setAlpha(0);
  showStopEditor(true);
}

void KPAdjustGradientLSettings::tellTouchEnded() {
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
