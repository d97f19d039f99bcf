/*
 * Shows the tool settings in a floating box beside the right-hand column and animates it in and
 * out. showHideSettingsFrom() picks the direction from isShown_ and flips it only when an
 * animation really started. isAnimating_ refuses a new start while one runs, and the UI stays
 * frozen from the start until the animation's completion. Hiding takes the view out of its
 * superview but keeps the container and its panel for the next showing.
 */
#include "maskscreens/oZMaskSettingsContainer_iPad.h"

#include <algorithm>

#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "maskscreens/oZMaskSettingsDelegate.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/oZAppCoverView.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;
namespace ui = plat::ui;

void oZMaskSettingsContainer_iPad::loadView() {
  auto root = View::make<View>(Rect{{0, 0}, getSize()});
  setView(root);
}

void oZMaskSettingsContainer_iPad::viewDidLoad() {
  oZMaskSettingsContainer::viewDidLoad();
  const auto& root = view();
  mBlurView_ = View::make<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, root->bounds());
  mBlurView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // Index 0 puts the blur behind the other subviews, so the panel added by setupwMaskSettings()
  // lies above it.
  root->insertSubviewAtIndex(mBlurView_, 0);
  root->setBackgroundColor(Color{0, 0, 0, 0.6});
  // Comes last because panelFrame() reads the bounds of the loaded root view.
  setupwMaskSettings();
}

Rect oZMaskSettingsContainer_iPad::panelFrame() {
  return view()->bounds().insetBy(kPanelInset, kPanelInset);
}

plat::Size oZMaskSettingsContainer_iPad::getSize() const {
  const auto top = oZUtility::topMostController();
  // With no controller on screen the assumed width makes the subtraction below come out at exactly
  // kMaxWidth.
  const double width = top ? top->view()->bounds().width() : kMaxWidth + kColumnWidth;
  return {std::min(width - kColumnWidth, kMaxWidth), kHeight};
}

// False means that nothing started: the shown state is unchanged and the completion is not called.
// The distance is stored in either case, but only showing uses it.
bool oZMaskSettingsContainer_iPad::showHideSettingsFrom(double distanceFromTop, Completion completion) {
  mDistanceFromTop_ = distanceFromTop;
  const bool started = isShown_ ? hideSettings(std::move(completion)) : showSettings(std::move(completion));
  if (started) isShown_ = !isShown_;
  return started;
}

bool oZMaskSettingsContainer_iPad::showSettings(Completion completion) {
  // Both refusals come before freezeUI(), so an early return leaves no freeze without its matching
  // unfreeze.
  if (isAnimating_) return false;
  const auto top = oZUtility::topMostController();
  if (!top) return false;
  oZAppCoverView::freezeUI();
  const auto& root = view();
  root->setUserInteractionEnabled(true);
  isAnimating_ = true;
  const auto& host = top->view();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const plat::Size size = getSize();
  const plat::Size room = host->bounds().size;
  // Centres the box on the given distance, then keeps it below the top bar and above the bottom
  // bar. For instance, with a box height of 130, bars of 50 and 60 and a room of 1000, a distance
  // of 60 gives max(-5, 50) = 50, and 980 gives min(810, 915) = 810. The bottom limit is applied
  // last, so it wins when the room is too low for both.
  const double y = std::min(room.height - kHeight - geometry->bottomBarHeight(),
                            std::max(mDistanceFromTop_ - kHeight / 2, double(geometry->topBarHeight())));
  root->setFrame({room.width - kColumnWidth - size.width, y, size.width, size.height});
  host->addSubview(root);
  // Small and transparent is the starting state; the animation below brings the box to full size
  // and opacity.
  root->setTransform(plat::AffineTransform::scaling(kShrunkScale, kShrunkScale));
  root->setAlpha(0);
  // The blocks hold the container strongly, so it lives until the completion has cleared the flag
  // and unfrozen the UI.
  const auto self = std::static_pointer_cast<oZMaskSettingsContainer_iPad>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setTransform(plat::AffineTransform::identity());
        self->view()->setAlpha(1);
      },
      [self, completion](bool finished) {
        self->isAnimating_ = false;
        oZAppCoverView::unfreezeUI();
        if (completion) completion(finished);
      });
  return true;
}

bool oZMaskSettingsContainer_iPad::hideSettings(Completion completion) {
  if (isAnimating_) return false;
  oZAppCoverView::freezeUI();
  // Turns off input to the box while it fades out; showSettings() turns it on again.
  view()->setUserInteractionEnabled(false);
  isAnimating_ = true;
  const auto self = std::static_pointer_cast<oZMaskSettingsContainer_iPad>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setTransform(plat::AffineTransform::scaling(kShrunkScale, kShrunkScale));
        self->view()->setAlpha(0);
      },
      [self, completion](bool finished) {
        // Cleared first, so that a host or completion asking for a new showing from here is not
        // refused. The host hears of the hiding once the view has left its superview, and before
        // the caller's completion runs.
        self->isAnimating_ = false;
        self->view()->removeFromSuperview();
        if (const auto host = self->delegate()) host->maskContainerHidden();
        oZAppCoverView::unfreezeUI();
        if (completion) completion(finished);
      });
  return true;
}
