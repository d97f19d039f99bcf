/*
 * Adds a greyscale check button to the extended bar and supplies the raised mixer panel. State
 * passes both ways through a pair of methods: updateSlider shows the adjustment's isGray on the
 * button, and updateSettings stores the button's state in isGray. A tap runs updateSettings and
 * then tells the delegate.
 */
#include "adjust/KPAdjustMixerSettings.h"

#include "adjust/KPAdjustMixerExtension.h"
#include "adjust/KPLayerAdjustMixer.h"
#include "features/KPToolSettingsDelegate.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZCheckButtonView.h"

void KPAdjustMixerSettings::loadView() {
  KPAdjustExtendedBar::loadView();
  // The button keeps the origin and height of the bar's control area but has a fixed width.
  plat::Rect frame = controlFrame();
  frame.size.width = 160;
  greyCheckbutton_ = plat::ui::View::make<oZCheckButtonView>(frame);
  view()->addSubview(greyCheckbutton_);
}

void KPAdjustMixerSettings::viewDidLoad() {
  KPAdjustExtendedBar::viewDidLoad();
  const std::weak_ptr<KPAdjustMixerSettings> weakSelf =
      std::static_pointer_cast<KPAdjustMixerSettings>(shared_from_this());
  greyCheckbutton_->setCheckButtonNameCallbackHandler(
      L("Greyscale"),
      [weakSelf](oZCheckButtonView&) {
        if (const auto self = weakSelf.lock()) self->greyScale();
      },
      shared_from_this());
  updateSlider();
}

std::optional<std::vector<std::string>> KPAdjustMixerSettings::getSettingNames() {
  return std::vector<std::string>{L("Channel Mixer")};
}

std::shared_ptr<KPToolExtendedSettings> KPAdjustMixerSettings::createSettings() {
  return plat::ui::ViewController::make<KPAdjustMixerExtension>();
}

void KPAdjustMixerSettings::greyScale() {
  // The flag is stored before the delegate is told, so whatever it reads in response is already
  // current.
  updateSettings();
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}

void KPAdjustMixerSettings::updateSlider() {
  const auto* mixer = dynamic_cast<const KPLayerAdjustMixer*>(adjust().get());
  // The button is null until loadView has made it, so an earlier call does nothing.
  if (mixer && greyCheckbutton_) greyCheckbutton_->setChecked(mixer->isGray);
}

void KPAdjustMixerSettings::updateSettings() {
  auto* mixer = dynamic_cast<KPLayerAdjustMixer*>(adjust().get());
  if (mixer && greyCheckbutton_) mixer->isGray = greyCheckbutton_->checked();
}
