/*
 * Runs the burst without referring to the watcher: the closures hold the view themselves, so a
 * burst begun in the destructor can finish after the object is gone.
 */
#include "uikit/KPTouchWatcher.h"

#include "platform/ui/ViewAnimator.h"

KPTouchWatcher::~KPTouchWatcher() {
  if (touchView_) removeView(touchView_);
}

void KPTouchWatcher::removeView(const std::shared_ptr<plat::ui::View>& view,
                                std::function<void()> completion) {
  plat::ui::ViewAnimator::animateWithDuration(
      kBurstDuration,
      [view] {
        view->setTransform(plat::AffineTransform::scaling(kBurstScale, kBurstScale));
        view->setAlpha(0);
      },
      [view, completion = std::move(completion)](bool) {
        view->removeFromSuperview();
        if (completion) completion();
      });
}
