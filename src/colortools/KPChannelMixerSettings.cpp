/*
 * Puts a check box in the slider's place and keeps it in step with the store's grey flag.
 * updateSlider copies the flag to the box and updateSettings copies the box to the flag. User
 * changes go to the store first and then to the host.
 */
#include "colortools/KPChannelMixerSettings.h"

#include "colortools/KPChannelMixerExtension.h"
#include "core/oZAppData.h"
#include "features/KPToolExtendedSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSlider.h"

namespace {
constexpr double kBoxWidth = 160;
}  // namespace

std::shared_ptr<KPToolExtendedSettings> KPChannelMixerSettings::createSettings() {
  return plat::ui::ViewController::make<KPChannelMixerExtension>();
}

void KPChannelMixerSettings::loadView() {
  KPColorToolSliderSettings::loadView();
  const plat::Rect row = sliderView()->frame();
  // The box is centred on the slider's row: a row 300 wide at x 20 puts it at 20 + (300 - 160) / 2
  // = 90. The flexible margins keep it centred as the panel widens.
  greyCheckbutton_ = plat::ui::View::make<oZCheckButtonView>(
      plat::Rect{row.origin.x + (row.size.width - kBoxWidth) / 2, row.origin.y, kBoxWidth, row.size.height});
  greyCheckbutton_->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin |
                                        plat::ui::AutoresizingFlexibleRightMargin);
  view()->addSubview(greyCheckbutton_);
}

void KPChannelMixerSettings::viewDidLoad() {
  KPColorToolSliderSettings::viewDidLoad();
  // The box is kept by this controller and stores the callback, so the callback holds the
  // controller weakly to avoid a cycle.
  const std::weak_ptr<KPChannelMixerSettings> weakSelf =
      std::static_pointer_cast<KPChannelMixerSettings>(shared_from_this());
  greyCheckbutton_->setCheckButtonNameCallbackHandler(
      L("Greyscale"),
      [weakSelf](oZCheckButtonView&) {
        if (const auto self = weakSelf.lock()) self->greyScale();
      },
      shared_from_this());
  sliderView()->setAlpha(0);
  updateSlider();
}

void KPChannelMixerSettings::updateSlider() {
  // The box is null until loadView has run; the store keeps the flag and viewDidLoad picks it up.
  if (greyCheckbutton_)
    greyCheckbutton_->setChecked(oZAppData::getAppData()->featureSettings()->channelMixerIsGrey());
}

void KPChannelMixerSettings::updateSettings() {
  if (greyCheckbutton_)
    oZAppData::getAppData()->featureSettings()->setChannelMixerIsGrey(greyCheckbutton_->checked());
}

// A toggle is final: left passing, the host's throttle could drop it.
void KPChannelMixerSettings::greyScale() {
  updateSettings();
  tellHost(true);
}

void KPChannelMixerSettings::doReset() {
  oZAppData::getAppData()->featureSettings()->resetChannelMixer();
  // The box is refreshed from the reset store before the host hears of it; a stale tick would be
  // written back by the next updateSettings.
  updateSlider();
  syncExtendesControls();
  tellHost(true);
}
