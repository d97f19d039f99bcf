/*
 * Drives one magnifier view: a one-shot timer or a direct call leads to showAtTouch, which builds
 * a new view over the top-most screen, follow then keeps it at the finger, and hideAnimated ends
 * the showing. hidden_ tells whether it counts as shown, because loupe_ still holds the view after
 * hiding.
 */
#include "masks/KPMaskToolLoupe.h"

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZRoundMagnifierView.h"
#include "uikit/oZSquareMagnifierView.h"

namespace {

std::shared_ptr<plat::ui::View> topMostView() {
  const auto controller = oZUtility::topMostController();
  return controller ? controller->view() : nullptr;
}

}  // namespace

KPMaskToolLoupe::~KPMaskToolLoupe() {
  cancelTimer();
  if (loupe_) loupe_->removeFromSuperview();
}

void KPMaskToolLoupe::scheduleAtTouch(const std::shared_ptr<plat::ui::Touch>& touch) {
  cancelTimer();
  // Held weakly, so the pending timer does not keep the touch alive; if it has gone, both calls
  // below return early.
  const std::weak_ptr<plat::ui::Touch> weakTouch = touch;
  timer_ = plat::Timer::scheduled(kDelay, false, [this, weakTouch](plat::Timer&) {
    // The timer is invalidated before this helper goes, so `this` is alive.
    if (!timer_) return;
    timer_.reset();
    const auto pending = weakTouch.lock();
    showAtTouch(pending);
    // Needed when a loupe is already shown, as showAtTouch then returns before placing it.
    moveTo(pending);
  });
}

void KPMaskToolLoupe::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void KPMaskToolLoupe::showAtTouch(const std::shared_ptr<plat::ui::Touch>& touch) {
  const int type = oZSettings::getSettings().magnifierType();
  if (type == 0 || !hidden_ || !touch) return;
  const auto host = topMostView();
  if (!host) return;
  if (loupe_) loupe_->removeFromSuperview();
  if (type == 1) {
    loupe_ = oZRoundMagnifierView::createWithSize(kSize);
  } else {
    loupe_ = oZSquareMagnifierView::createWithSize(kSize);
  }
  loupe_->setViewToMagnify(host);
  host->addSubview(loupe_);
  // Placed before the animation, which thus starts at the finger.
  moveTo(touch);
  loupe_->showAnimated();
  hidden_ = false;
}

void KPMaskToolLoupe::moveTo(const std::shared_ptr<plat::ui::Touch>& touch) {
  const auto host = topMostView();
  if (!loupe_ || !touch || !host) return;
  loupe_->setTouchPoint(touch->locationInView(host.get()));
}

void KPMaskToolLoupe::follow(const std::shared_ptr<plat::ui::Touch>& touch) {
  if (hidden_ || !loupe_) return;
  moveTo(touch);
  loupe_->updateScreen();
}

void KPMaskToolLoupe::hideAnimated() {
  if (loupe_ && !hidden_) loupe_->hideAnimated();
  hidden_ = true;
}
