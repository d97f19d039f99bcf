#include "screens/KPAboutWrapper.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

using namespace plat::ui;

void KPAboutWrapper::loadView() {
  auto view = View::make<View>();
  view->setBackgroundColor(plat::graphics::Color{28 / 255.0, 28 / 255.0, 28 / 255.0, 1});
  auto closeButton = View::make<Button>(ButtonType::System, plat::Rect{16, 16, 80, 44});
  closeButton->setTitleForState("Close", ControlStateNormal);
  closeButton->addTargetActionForControlEvents(
      this, [this](Control&) { close(); }, ControlEventTouchUpInside);
  view->addSubview(closeButton);
  setView(view);
}

void KPAboutWrapper::close() {
  dismissViewControllerAnimatedCompletion(true);
}

void KPAboutWrapper::viewDidDisappear(bool) {
  // Only a dismissal closes the screen; something presented over it does not.
  if (presentingViewController() && !isBeingDismissed()) return;
  if (auto delegate = aboutDelegate()) delegate->aboutViewControllerClosed();
}
