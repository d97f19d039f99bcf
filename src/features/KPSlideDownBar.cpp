/*
 * Builds the bar's buttons and grip, and turns a pan into either a cancel or a spring back. The
 * recogniser passes its state and translation to panStep, which moves the view by a transform and
 * notes in shouldFinish_ whether the pull is far enough; the release then picks finishSlide or
 * cancelSlide. The cancel button and a completed slide end in the same cancel action. The slide
 * methods do nothing until installSlide has set the view.
 */
#include "features/KPSlideDownBar.h"

#include <algorithm>
#include <cmath>

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZAppCoverView.h"

using plat::AffineTransform;
using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {
constexpr double kButtonSize = 32;
constexpr double kButtonInset = 8;
constexpr double kSpringBack = 0.3;
constexpr double kSlideOut = 0.2;
}  // namespace

// The member pointer lets both buttons share this code. A missing image only logs a warning; the
// button is still made and still works.
std::shared_ptr<ui::Button> KPSlideDownBar::makeButton(Rect frame, const char* image, uint32_t resizing,
                                                       void (KPSlideDownBar::*action)()) {
  auto button = ui::View::make<ui::Button>(ui::ButtonType::Custom, frame);
  button->setAutoresizingMask(resizing);
  button->setContentEdgeInsets({2, 2, 2, 2});
  button->setBackgroundColor(Color{style_.buttonWhite, style_.buttonWhite, style_.buttonWhite, 1});
  button->setCornerRadius(style_.buttonCornerRadius);
  if (auto picture = oZUtility::imageNamed(image)) {
    button->setImageForState(*picture, ui::ControlStateNormal);
  } else {
    plat::logWarning("settings bar: no resource image \"{}\"", image);
  }
  // Weak, so a button that outlives the bar does nothing when tapped.
  std::weak_ptr<KPSlideDownBar> weakSelf = weak_from_this();
  button->addTargetActionForControlEvents(
      this,
      [weakSelf, action](ui::Control&) {
        if (auto self = weakSelf.lock()) ((*self).*action)();
      },
      ui::ControlEventTouchUpInside);
  return button;
}

void KPSlideDownBar::installButtons(ui::View& view, double bottomMargin) {
  const double w = view.bounds().size.width;
  // Measured up from the bottom: with a height of 100, a margin of 20 and the default gap of 1, y
  // is 100 - 20 - 1 - 32 = 47. The button then ends at 79, one point above the margin.
  const double y = view.bounds().size.height - bottomMargin - style_.buttonBottomGap - kButtonSize;
  cancelButton = makeButton({kButtonInset, y, kButtonSize, kButtonSize}, "cancel",
                            ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin,
                            &KPSlideDownBar::runCancel);
  applyButton = makeButton({w - kButtonSize - kButtonInset, y, kButtonSize, kButtonSize}, "accept",
                           ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin,
                           &KPSlideDownBar::runApply);
  ui::KeyCommands::setRole(cancelButton, ui::KeyCommandRole::Cancel);
  ui::KeyCommands::setRole(applyButton, ui::KeyCommandRole::Done);
  view.addSubview(applyButton);
  view.addSubview(cancelButton);
}

void KPSlideDownBar::installSlide(const std::shared_ptr<ui::View>& view) {
  view_ = view;
  const double w = view->bounds().size.width;
  // Centred: in a bar 390 points wide the grip starts at x = 120.
  topSlideIndicator = ui::View::make<ui::View>(Rect{(w - 150) * 0.5, 5, 150, 3});
  topSlideIndicator->setCornerRadius(1.5);
  topSlideIndicator->setBackgroundColor(Color{0.3, 0.3, 0.3, 1});
  topSlideIndicator->setAutoresizingMask(style_.indicatorResizing);
  view->addSubview(topSlideIndicator);
  view->sendSubviewToBack(topSlideIndicator);

  panGestureRecognizer = ui::GestureRecognizer::make<ui::PanGestureRecognizer>();
  panGestureRecognizer->setMinimumNumberOfTouches(1);
  panGestureRecognizer->setMaximumNumberOfTouches(1);
  // shared_from_this throws unless a shared_ptr already owns the bar, so this cannot be called
  // from a constructor.
  panGestureRecognizer->setDelegate(shared_from_this());
  std::weak_ptr<KPSlideDownBar> weakSelf = weak_from_this();
  panGestureRecognizer->addTarget([weakSelf](ui::GestureRecognizer& recognizer) {
    auto self = weakSelf.lock();
    auto target = self ? self->view_.lock() : nullptr;
    if (!target) return;
    const auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    self->panStep(pan.state(), pan.translationInView(target.get()).y);
  });
  view->addGestureRecognizer(panGestureRecognizer);
}

bool KPSlideDownBar::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
  if (&recognizer != panGestureRecognizer.get()) return true;
  const auto velocity = panGestureRecognizer->velocityInView(view_.lock().get());
  // Sideways pans are left alone, so they can serve controls inside the bar. The direction is not
  // checked: a velocity of (30, -200) begins too, but panStep clamps its upward translation to 0
  // and the bar stays put.
  return std::abs(velocity.y) > std::abs(velocity.x);
}

void KPSlideDownBar::panStep(ui::GestureState state, double translationY) {
  auto view = view_.lock();
  if (!view) return;
  switch (state) {
    case ui::GestureState::Began:
      // Reset for each gesture, so that a long pull in an earlier pan cannot make a mere touch and
      // release close the bar.
      shouldFinish_ = false;
      if (actions_.mightSlideDown) actions_.mightSlideDown();
      break;
    case ui::GestureState::Changed: {
      // A height of 0 gives a fraction of 0 instead of a division by zero.
      const float height = static_cast<float>(view->bounds().size.height);
      const float fraction =
          height > 0 ? std::clamp(static_cast<float>(translationY) / height, 0.0f, 1.0f) : 0;
      if (fraction > 0) {
        // In a bar of 200 points, a pull of 50 gives 0.25 and will close it, while 40 gives
        // exactly the limit and will not. Both sides are floats for this reason: 0.2 as a float is
        // slightly more than 0.2 as a double, so a mixed comparison would already close at 40.
        shouldFinish_ = fraction > static_cast<float>(kCloseFraction);
        updateSlide(fraction);
      }
      break;
    }
    case ui::GestureState::Ended:
      shouldFinish_ ? finishSlide() : cancelSlide();
      break;
    case ui::GestureState::Cancelled:
      cancelSlide();
      break;
    default:
      break;
  }
}

void KPSlideDownBar::updateSlide(double fraction) {
  if (auto view = view_.lock()) {
    // Set from scratch at each step, not added to the previous transform, because the pan's
    // translation counts from where the gesture started.
    view->setTransform(AffineTransform::translation(0, view->bounds().size.height * fraction));
  }
}

void KPSlideDownBar::cancelSlide() {
  auto view = view_.lock();
  if (!view) return;
  ui::ViewAnimator::animateWithDuration(kSpringBack,
                                        [&] { view->setTransform(AffineTransform::identity()); });
}

void KPSlideDownBar::finishSlide() {
  auto view = view_.lock();
  if (!view) return;
  // Paired with the unfreeze in the completion below; the early return above comes before it, so
  // that path leaves nothing frozen.
  oZAppCoverView::freezeUI();
  ui::ViewAnimator::animateWithDuration(
      kSlideOut, [&] { view->setTransform(AffineTransform::translation(0, view->bounds().size.height)); },
      [weakSelf = weak_from_this()](bool) {
        // Kept outside the weak check, or an owner released during the slide would leave the
        // freeze in place.
        oZAppCoverView::unfreezeUI();
        // The owner may have gone while the bar slid out.
        if (auto self = weakSelf.lock()) self->actions_.cancel();
      });
}
