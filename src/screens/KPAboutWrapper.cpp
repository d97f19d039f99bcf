/*
 * Creates the about screen when the navigation stack loads its view and keeps the same delegate on
 * both. A delegate set earlier waits in aboutDelegate_ until loadView hands it over, while one set
 * later is passed on at once. On dismissal the about screen cleans up first, and then the delegate
 * hears of the close.
 */
#include "screens/KPAboutWrapper.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/View.h"
#include "screens/KPAboutViewController.h"

using plat::graphics::Color;

void KPAboutWrapper::setAboutDelegate(const std::shared_ptr<KPAboutViewControllerDelegate>& delegate) {
  aboutDelegate_ = delegate;
  // Before loadView there is no about screen to tell, so the stored delegate alone has to suffice.
  if (mAboutViewController) mAboutViewController->setAboutDelegate(delegate);
}

void KPAboutWrapper::loadView() {
  NavigationController::loadView();
  view()->setBackgroundColor(Color::clear());
  const auto& bar = navigationBar();
  bar->setBackgroundColor(Color{0.07, 0.07, 0.07, 1});
  bar->setTintColor(Color::white());
  mAboutViewController = ViewController::make<KPAboutViewController>();
  mAboutViewController->setAboutDelegate(aboutDelegate());
  pushViewControllerAnimated(mAboutViewController, false);
  if (const auto& title = bar->titleLabel()) {
    title->setTextColor(Color{1, 1, 1, 0.8});
    title->setFont(plat::graphics::Font::namedOrSystem("Verdana", 19));
  }
}

void KPAboutWrapper::viewDidDisappear(bool) {
  // Only a dismissal closes the screen; something presented over it does not.
  if (presentingViewController() && !isBeingDismissed()) return;
  if (mAboutViewController) mAboutViewController->cleanup();
  if (auto delegate = aboutDelegate()) delegate->aboutViewControllerClosed();
}
