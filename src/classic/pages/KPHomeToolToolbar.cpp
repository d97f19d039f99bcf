/*
 * Builds the bar above an open tool and turns its taps into calls on a delegate, which decides
 * what cancelling and accepting mean; the view-layer toggle goes to the screen instead. The
 * buttons and the label are held weakly, so their getters give null until loadView has run. The
 * title, the toggle flag and the delegate are read while the view loads and have to be set before
 * that. The tutorial button moves between its own place and cancel's as cancel and accept show or
 * hide.
 */
#include "classic/pages/KPHomeToolToolbar.h"

#include "classic/KPCommonViewController.h"
#include "classic/pages/KPHomeToolToolbarDelegate.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "features/KPTopBarButtons.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;

void KPHomeToolToolbar::loadView() {
  auto bar = KPTopBarButtons::makeBar(true);
  std::weak_ptr<KPHomeToolToolbar> self = std::static_pointer_cast<KPHomeToolToolbar>(shared_from_this());
  KPTopBarButtons::onTap(*bar.accept, self, &KPHomeToolToolbar::accept);
  KPTopBarButtons::onTap(*bar.cancel, self, &KPHomeToolToolbar::close);
  KPTopBarButtons::onTap(*bar.toggle, self, &KPHomeToolToolbar::toggleViewLayer);
  KPTopBarButtons::onTap(*bar.tutorial, self, &KPHomeToolToolbar::tutorial);
  acceptButton_ = bar.accept;
  cancelButton_ = bar.cancel;
  viewLayerButton_ = bar.toggle;
  tutorialButton_ = bar.tutorial;
  shadowLabel_ = bar.name;
  setView(bar.root);
}

void KPHomeToolToolbar::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::clear());
  shadowLabel()->setTextColor(oZSettings::getLightWhiteColor());
  shadowLabel()->setText(title());
  viewLayerButton()->setAlpha(enableToggleViewLayerButton_ ? 1 : 0);
  const auto state = oZAppData::getAppData();
  state->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(shared_from_this(), static_cast<oZAutorotateHandler*>(this)));
  refreshToggleButtonAnimated(false);
  changeOrientationToAnimated(state->currentOrientation(), false);
  const auto tutorial = tutorialButton();
  tutorial->setAlpha(kTutorialAlpha);
  // Taken before the Kova branch moves the button, because showActionButtons(true) puts it back to
  // this frame.
  tutorialButtonRect_ = tutorial->frame();
  if (state->isUIKova()) {
    acceptButton()->setAlpha(0);
    cancelButton()->setAlpha(0);
    plat::Rect moved = tutorialButtonRect_;
    moved.origin.x = cancelButton()->frame().origin.x;
    tutorial->setFrame(moved);
  }
  // The host adds the view without an appearance call, so the button is
  // settled here as well.
  viewWillAppear(false);
}

// Asks the delegate afresh on each run, so running again after viewDidLoad does no harm. With no
// delegate the button is hidden.
void KPHomeToolToolbar::viewWillAppear(bool /*animated*/) {
  const auto owner = delegate();
  tutorialButton()->setHidden(!owner || !owner->homeToolToolbarGetTutorialURL());
}

void KPHomeToolToolbar::close() {
  if (const auto owner = delegate()) owner->homeToolToolbarClose();
}

void KPHomeToolToolbar::accept() {
  if (const auto owner = delegate()) owner->homeToolToolbarAccept();
}

void KPHomeToolToolbar::toggleViewLayer() {
  if (const auto screen = KPDataUIInterface::getDataUIInterface()->viewController())
    screen->toggleViewStack();
  refreshToggleButtonAnimated(true);
}

void KPHomeToolToolbar::tutorial() {
  const auto owner = delegate();
  if (const auto link = owner ? owner->homeToolToolbarGetTutorialURL() : std::nullopt)
    oZUtility::openYouTubeURL(*link);
}

// Only the x changes: with the tutorial button laid out at x 300 and cancel at x 10, hiding slides
// it to 10 and showing returns it to 300. The block borrows locals by reference, so it has to run
// before this method returns.
void KPHomeToolToolbar::showActionButtons(bool show) {
  const auto tutorial = tutorialButton();
  plat::Rect place = tutorialButtonRect_;
  if (!show) place.origin.x = cancelButton()->frame().origin.x;
  ui::ViewAnimator::animateWithDuration(kActionButtonsDuration, [&] {
    acceptButton()->setAlpha(show ? 1 : 0);
    cancelButton()->setAlpha(show ? 1 : 0);
    tutorial->setFrame(place);
  });
}

void KPHomeToolToolbar::refreshToggleButtonAnimated(bool animated) {
  if (const auto button = viewLayerButton()) KPTopBarButtons::refreshToggle(*button, animated);
}

// A call made before the view has loaded finds no button and is not remembered.
void KPHomeToolToolbar::enableAcceptButton(bool enable) {
  if (const auto button = acceptButton()) button->setEnabled(enable);
}

void KPHomeToolToolbar::changeOrientationToAnimated(int64_t orientation, bool animated) {
  KPTopBarButtons::turn({acceptButton(), cancelButton()}, orientation, animated);
}
