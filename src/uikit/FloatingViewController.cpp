/*
 * Works out where a panel goes in its parent's view, then fades it in and out. The placement
 * methods turn preferredSize() and the parent's bounds into a frame for showInFrame, which
 * attaches the backdrop, the panel and the controller in that order. A touch on the backdrop
 * reaches dismiss through touchBeganAt, and the views are detached once the fade is over.
 */
#include "uikit/FloatingViewController.h"

#include <algorithm>

#include "core/oZNamedColors.h"
#include "kova/panels/FirstWindowSafeAreaInsets.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"

using plat::ui::ViewAnimator;

namespace {

constexpr double kMargin = 10;

struct Margins {
  double before;
  double after;
};

// Ten points inside both insets when the panel leaves room for them.
Margins marginsFor(double panel, double room, double insetBefore, double insetAfter) {
  // The test is strict: with no insets and a room of 390, a panel of 200 is below 370 and gets
  // margins of 10, while one of 370 gets 0 on both sides.
  if (panel < room - 2 * kMargin - insetBefore - insetAfter) {
    return {insetBefore + kMargin, insetAfter + kMargin};
  }
  return {insetBefore, insetAfter};
}

}  // namespace

FloatingViewController::FloatingViewController() = default;

void FloatingViewController::viewDidLoad() {
  touchView_->setDelegate(std::dynamic_pointer_cast<TouchViewDelegate>(shared_from_this()));
  const auto& panel = view();
  panel->setBackgroundColor(oZNamedColor("lightBackground"));
  panel->setCornerRadius(8);
  panel->setShadowColor(plat::graphics::Color::black());
  panel->setShadowRadius(16);
  panel->setShadowOpacity(0.7);
  panel->setShadowOffset({0, 0});
}

void FloatingViewController::showInAt(const std::shared_ptr<plat::ui::ViewController>& parent,
                                      plat::Point point, bool above) {
  const plat::Size size = preferredSize();
  const double lift = above ? size.height : size.height / 2;
  const auto insets = firstWindowSafeAreaInsets();
  const plat::Size room = parent->view()->bounds().size;
  const Margins horizontal = marginsFor(size.width, room.width, insets.left, insets.right);
  const Margins vertical = marginsFor(size.height, room.height, insets.top, insets.bottom);
  // For a width of 200 in a room of 390 with margins of 10, a point at x 30 gives -70, raised to
  // 10; one at 380 gives 280, reduced to 180.
  double x = std::max(point.x - size.width / 2, horizontal.before);
  x = std::min(x, room.width - size.width - horizontal.after);
  double y = std::max(point.y - lift, vertical.before);
  y = std::min(y, room.height - size.height - vertical.after);
  showInFrame(parent, {x, y, size.width, size.height});
}

void FloatingViewController::showInAtY(const std::shared_ptr<plat::ui::ViewController>& parent, double y) {
  const plat::Size size = preferredSize();
  const plat::Size room = parent->view()->bounds().size;
  // Only the bottom is limited: a height of 200 in a room of 800 reduces y 700 to 590, while a
  // small or negative y passes unchanged.
  showInFrame(parent, {room.width / 2 - size.width / 2, std::min(room.height - size.height - kMargin, y),
                       size.width, size.height});
}

void FloatingViewController::showCentered(const std::shared_ptr<plat::ui::ViewController>& parent) {
  const plat::Size size = preferredSize();
  const plat::Size room = parent->view()->bounds().size;
  showInFrame(parent,
              {room.width / 2 - size.width / 2, room.height / 2 - size.height / 2, size.width, size.height});
}

void FloatingViewController::showInFrame(const std::shared_ptr<plat::ui::ViewController>& parent,
                                         const plat::Rect& frame) {
  // The placement methods have read preferredSize() by now, so a size changed in this hook does
  // not alter the frame.
  willShow();
  const auto& host = parent->view();
  touchView_->setFrame(host->bounds());
  touchView_->setBackgroundColor(touchViewBackgroundColor());
  touchView_->setAlpha(0);
  touchView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  host->addSubview(touchView_);

  const auto& panel = view();
  panel->setFrame(frame);
  host->insertSubviewAboveSubview(panel, touchView_);
  parent->addChildViewController(shared_from_this());
  didMoveToParentViewController(parent.get());
  panel->setAlpha(0);

  // Both alphas are 0 by now, so the fade has a start value. The completion's strong pointer keeps
  // the controller alive until didShow() has run.
  ViewAnimator::animateWithDuration(
      kFadeDuration,
      [&] {
        panel->setAlpha(1);
        touchView_->setAlpha(1);
      },
      [self = std::static_pointer_cast<FloatingViewController>(shared_from_this())](bool) {
        self->didShow();
      });
}

void FloatingViewController::dismiss() {
  willDismiss();
  const auto& panel = view();
  ViewAnimator::animateWithDuration(
      kFadeDuration,
      [&] {
        touchView_->setAlpha(0);
        panel->setAlpha(0);
      },
      [self = std::static_pointer_cast<FloatingViewController>(shared_from_this())](bool) {
        const auto& shownPanel = self->view();
        // Opacity is restored after the fade, so neither view is left transparent once detached.
        // didDismiss() comes last, when panel and controller have left the parent.
        self->touchView_->setAlpha(1);
        shownPanel->setAlpha(1);
        self->touchView_->removeFromSuperview();
        self->willMoveToParentViewController(nullptr);
        self->removeFromParentViewController();
        shownPanel->removeFromSuperview();
        self->didDismiss();
      });
}

void FloatingViewController::touchBeganAt(plat::Point point) {
  const auto& panel = view();
  // The point arrives in the backdrop's coordinates, while the panel's bounds are in its own.
  const plat::Point inPanel = panel->convertPointFromView(point, touchView_.get());
  if (panel->bounds().contains(inPanel)) return;
  dismiss();
}
