/*
 * Turns button taps into one-shot flags in the settings store; the panel never touches the camera
 * device itself. Visibility works on two levels: hidden is lifted from all three buttons once
 * access is granted, while alpha then chooses between swap and snap on one side and retake on the
 * other. The buttons are created in loadView(), and viewDidLoad() must find them there when it
 * attaches the actions and checks access.
 */
#include "effects/stylise/KPCameraFillSettings.h"

#include "core/oZAppData.h"
#include "effects/stylise/KPCameraAccess.h"
#include "effects/stylise/KPCameraButton.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;

namespace {

constexpr double kButtonWidth = 90;

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

void requestRender() {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

}  // namespace

std::optional<std::vector<std::string>> KPCameraFillSettings::getSettingNames() {
  return std::vector<std::string>{L("Camera Fill")};
}

void KPCameraFillSettings::loadView() {
  KPToolSettings::loadView();
  // The slider is made invisible later but still supplies the row. With a row 375 wide starting at
  // 0, a slot takes 125, so slot 2 puts its button at 250 + (125 - 90) / 2 = 267.5.
  const plat::Rect row = sliderView()->frame();
  const double step = row.size.width / 3;
  const auto make = [&](int slot, const char* title, const char* identifier) {
    auto button = KPCameraButton::make(
        {row.origin.x + step * slot + (step - kButtonWidth) / 2, row.origin.y, kButtonWidth, row.size.height},
        title, identifier);
    button->setHidden(true);
    view()->addSubview(button);
    return button;
  };
  swapButton_ = make(0, "Swap", "swapButton");
  snapButton_ = make(1, "Snap", "snapButton");
  resetButton_ = make(2, "Retake", "resetButton");
}

void KPCameraFillSettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  sliderView()->setAlpha(0);
  if (const auto strip = collectionView()) strip->setAlpha(0);
  // Retake starts transparent, so that even after showButtons() only swap and snap can be seen
  // until a snap is taken.
  resetButton_->setAlpha(0);
  const std::weak_ptr<KPCameraFillSettings> weak =
      std::static_pointer_cast<KPCameraFillSettings>(shared_from_this());
  const auto on = [&](const std::shared_ptr<ui::Button>& button, void (KPCameraFillSettings::*action)()) {
    button->addTargetActionForControlEvents(
        this,
        [weak, action](ui::Control&) {
          if (const auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEventTouchUpInside);
  };
  on(swapButton_, &KPCameraFillSettings::swapCamera);
  on(snapButton_, &KPCameraFillSettings::takeSnap);
  on(resetButton_, &KPCameraFillSettings::resetCurrentSnap);
  checkCameraPermissions();
  const auto appData = oZAppData::getAppData();
  const auto self = weak.lock();
  // This pointer shares ownership with the panel's own shared pointer but points at its
  // oZAutorotateHandler base.
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = appData->currentOrientation();
}

void KPCameraFillSettings::changeOrientationTo(int64_t orientation) {
  if (orientation != mCurrentOrientation) mCurrentOrientation = orientation;
}

void KPCameraFillSettings::checkCameraPermissions() {
  const auto state = KPCameraAccess::check(plat::media::CameraPosition::Back);
  const bool granted = state == KPCameraAccess::State::Granted;
  // The filter reads this flag too: while it is false, live frames are dropped and the layer
  // itself is shown.
  store()->setCameraFillHasPermission(granted);
  if (granted)
    showButtons();
  else
    KPCameraAccess::tellUser(state);
}

void KPCameraFillSettings::showButtons() {
  for (const auto& button : {swapButton_, snapButton_, resetButton_}) button->setHidden(false);
}

void KPCameraFillSettings::tellHostLater() {
  // The host is looked up now and held weakly, so the delayed call needs neither the panel nor the
  // host to be alive still.
  const std::weak_ptr<KPToolSettingsDelegate> host = delegate();
  plat::DispatchQueue::main().after(kNotifyDelay, [host] {
    if (const auto target = host.lock()) target->toolSettingsParamsChanged();
  });
}

void KPCameraFillSettings::swapCamera() {
  store()->setCameraFillSwapCamera(true);
  // The filter sees the flag only when it composes a frame, so one is requested.
  requestRender();
}

void KPCameraFillSettings::takeSnap() {
  // No render is requested here; each live frame the filter draws already asks for one.
  store()->setCameraFillTakeSnap(true);
  resetButton_->setAlpha(1);
  snapButton_->setAlpha(0);
  swapButton_->setAlpha(0);
  tellHostLater();
}

void KPCameraFillSettings::resetCurrentSnap() {
  store()->setCameraFillReset(true);
  // While the filter is paused its live frames ask for no render, so without this request the
  // reset flag could be left waiting.
  requestRender();
  resetButton_->setAlpha(0);
  snapButton_->setAlpha(1);
  swapButton_->setAlpha(1);
  tellHostLater();
}
