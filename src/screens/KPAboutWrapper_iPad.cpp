/*
 * Builds both panes up front and steers which screen the detail pane shows. didMake creates the
 * three screens and the two navigation stacks; showSettings and showTutorials then go through
 * showDetail. mCurrentViewController tracks the detail screen and is written by loadView,
 * showDetail and the split view's callback. Settings reports and the close are passed to the about
 * delegate if it still exists.
 */
#include "screens/KPAboutWrapper_iPad.h"

#include <string>

#include "core/oZAppData.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "screens/KPAboutViewController.h"
#include "screens/KPSettingsViewController.h"
#include "screens/KPTutorialViewController.h"

namespace ui = plat::ui;

void KPAboutWrapper_iPad::didMake() {
  // shared_from_this works only once a shared_ptr owns the object, so this wiring cannot move into
  // the constructor.
  const auto self = std::static_pointer_cast<KPAboutWrapper_iPad>(shared_from_this());
  mAboutViewController = ViewController::make<KPAboutViewController>();
  std::string title = L("Vorandel X");
  if (oZAppData::getAppData()->isKovaVersion()) title = "Quenlor";
  mAboutViewController->setTitle(title);
  mAboutViewController->setContainer(self);
  mSettingsViewController = ViewController::make<KPSettingsViewController>();
  mSettingsViewController->setDelegate(self);
  mTutorialViewController = ViewController::make<KPTutorialViewController>();
  mMasterNavController = ViewController::make<ui::NavigationController>(mAboutViewController);
  mDetailNavController = ViewController::make<ui::NavigationController>(mTutorialViewController);
  setViewControllers({mMasterNavController, mDetailNavController});
  setDelegate(self);
}

void KPAboutWrapper_iPad::loadView() {
  // Matches the root that didMake gave the detail stack, so in regular width a first showTutorials
  // finds its screen already current and does nothing.
  mCurrentViewController = mTutorialViewController;
  SplitViewController::loadView();
  view()->setBackgroundColor(plat::graphics::Color::clear());
}

void KPAboutWrapper_iPad::viewDidLayoutSubviews() {
  const bool barsShown = horizontalSizeClass() == ui::UserInterfaceSizeClass::Compact;
  // Runs on every layout pass, so a change between compact and regular width switches both bars,
  // and the tutorials' inset below follows the same flag.
  for (const auto& navigation : {mMasterNavController, mDetailNavController})
    navigation->setNavigationBarHiddenAnimated(!barsShown, false);
  mTutorialViewController->adjustInsetForBarVisibile(barsShown);
}

void KPAboutWrapper_iPad::viewDidDisappear(bool) {
  if (presentingViewController() && !isBeingDismissed()) return;
  mAboutViewController->cleanup();
  if (auto delegate = aboutDelegate()) delegate->aboutViewControllerClosed();
}

void KPAboutWrapper_iPad::showDetail(const std::shared_ptr<ui::ViewController>& controller) {
  // The shortcut holds only in regular width. In compact width the user may have gone back from
  // the detail while mCurrentViewController still names it, so it has to be shown again.
  if (horizontalSizeClass() == ui::UserInterfaceSizeClass::Regular && currentViewController() == controller)
    return;
  showDetailViewControllerSender(controller, nullptr);
  mCurrentViewController = controller;
}

void KPAboutWrapper_iPad::showSettings() {
  showDetail(mSettingsViewController);
}

void KPAboutWrapper_iPad::showTutorials() {
  showDetail(mTutorialViewController);
}

void KPAboutWrapper_iPad::deleteAllSessions() {
  if (auto delegate = aboutDelegate()) delegate->aboutViewControllerRemovedAllSessions();
}

void KPAboutWrapper_iPad::sampleProjectsInstalled() {
  if (auto delegate = aboutDelegate()) delegate->aboutViewControllerSamplesInstalled();
}

bool KPAboutWrapper_iPad::splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
    ui::SplitViewController&, ui::ViewController&, ui::ViewController&) {
  // As in UIKit, true means the collapse has been dealt with, so the about screen stays in front
  // instead of the detail.
  return true;
}

bool KPAboutWrapper_iPad::splitViewControllerShowDetailViewControllerSender(ui::SplitViewController&,
                                                                            ui::ViewController& controller,
                                                                            ui::ViewController*) {
  mCurrentViewController = controller.weak_from_this();
  // The callback only records the new detail; false leaves the actual showing to the split view.
  return false;
}
