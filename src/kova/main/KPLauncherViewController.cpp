#include "kova/main/KPLauncherViewController.h"

#include "classic/ViewController.h"
#include "platform/foundation/Log.h"

namespace {

std::weak_ptr<KPLauncherViewController>& shownLauncher() {
  static std::weak_ptr<KPLauncherViewController> launcher;
  return launcher;
}

}  // namespace

void KPLauncherViewController::viewDidAppear(bool animated) {
  plat::ui::ViewController::viewDidAppear(animated);
  shownLauncher() = std::static_pointer_cast<KPLauncherViewController>(shared_from_this());
  if (appeared_) return;
  appeared_ = true;
  presentMainScreen();
}

void KPLauncherViewController::presentMainScreen() {
  mainScreen_ = plat::ui::ViewController::make<::ViewController>();
  mainScreen_->setRunsStartUp(true);
  mainScreen_->setModalPresentationStyle(plat::ui::ModalPresentationStyle::FullScreen);
  presentViewControllerAnimatedCompletion(mainScreen_, false);
}

void KPLauncherViewController::reloadUI() {
  const auto launcher = shownLauncher().lock();
  if (!launcher) return;
  std::weak_ptr<KPLauncherViewController> weak = launcher;
  launcher->dismissViewControllerAnimatedCompletion(false, [weak] {
    if (const auto self = weak.lock()) self->presentMainScreen();
  });
}

void KPLauncherViewController::switchUIToKova(bool kova) {
  plat::logInfo("Interface switch to {} requested; only the classic screen exists yet",
                kova ? "Kova" : "classic");
}
