/*
 * Puts up the main screen once and later swaps it. The first appearance builds and presents a
 * screen; after that, the static calls find the live launcher through a shared weak pointer, and
 * it dismisses what is up and builds the replacement in the dismissal's completion. `isKovaUI_`
 * holds the interface last asked for, so a repeated request does nothing.
 */
#include "kova/main/KPLauncherViewController.h"

#include "classic/ViewController.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace {

// Held weakly, so this never keeps a launcher alive. Before the first load, or once the launcher
// is destroyed, `lock()` gives null and the static calls do nothing.
std::weak_ptr<KPLauncherViewController>& sharedLauncher() {
  static std::weak_ptr<KPLauncherViewController> launcher;
  return launcher;
}

}  // namespace

void KPLauncherViewController::viewDidLoad() {
  plat::ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color{0.15, 0.15, 0.15, 1});
  sharedLauncher() = std::static_pointer_cast<KPLauncherViewController>(shared_from_this());
}

void KPLauncherViewController::viewDidAppear(bool animated) {
  plat::ui::ViewController::viewDidAppear(animated);
  // A view can appear more than once; without this flag each appearance would build and present
  // another main screen.
  if (launchedOnce_) return;
  launchedOnce_ = true;
  isKovaUI_ = oZSettings::getSettings().useKovaUI();
  viewController_ = makeMainController(isKovaUI_);
  viewController_->setModalPresentationStyle(plat::ui::ModalPresentationStyle::FullScreen);
  presentViewControllerAnimatedCompletion(viewController_, false);
}

std::shared_ptr<KPCommonViewController> KPLauncherViewController::makeMainController(bool kova) {
  if (kova) return plat::ui::ViewController::make<KPKovaViewController>();
  auto classic = plat::ui::ViewController::make<::ViewController>();
  classic->setRunsStartUp(true);
  return classic;
}

void KPLauncherViewController::switchUIToKova(bool kova) {
  if (const auto launcher = sharedLauncher().lock()) launcher->switchUI(kova);
}

void KPLauncherViewController::reloadUI() {
  if (const auto launcher = sharedLauncher().lock()) launcher->reload();
}

void KPLauncherViewController::switchUI(bool kova) {
  if (kova == isKovaUI_) return;
  isKovaUI_ = kova;
  dismissAndPresentAgain();
}

void KPLauncherViewController::reload() {
  if (!launchedOnce_) return;
  dismissAndPresentAgain();
}

void KPLauncherViewController::dismissAndPresentAgain() {
  std::weak_ptr<KPLauncherViewController> weak =
      std::static_pointer_cast<KPLauncherViewController>(shared_from_this());
  // The next screen is presented only from the completion, after the old one is gone. The weak
  // capture keeps a pending dismissal from prolonging the launcher's life.
  dismissViewControllerAnimatedCompletion(false, [weak] {
    if (const auto self = weak.lock()) self->presentMainController();
  });
}

// The preference decides, not the argument of the switch.
void KPLauncherViewController::presentMainController() {
  viewController_ = makeMainController(oZSettings::getSettings().useKovaUI());
  // Announced between building the new screen and presenting it, so the new controller already
  // exists when the app data reacts.
  oZAppData::getAppData()->userInterfaceSwitched();
  viewController_->setModalPresentationStyle(plat::ui::ModalPresentationStyle::FullScreen);
  presentViewControllerAnimatedCompletion(viewController_, false);
}
