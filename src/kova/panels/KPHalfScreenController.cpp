/*
 * Places a presented controller's view in the lower part of its container and fades a dark view in
 * behind it. The presentation callbacks add and fade the dark view, while the layout callbacks set
 * the sheet's corners and both frames. A tap on the dark view runs dismiss, which starts the
 * dismissal whose callback fades that view out again.
 */
#include "kova/panels/KPHalfScreenController.h"

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

KPHalfScreenController::KPHalfScreenController(const std::shared_ptr<ui::ViewController>& presented,
                                               const std::shared_ptr<ui::ViewController>& presenting)
    : PresentationController(presented, presenting), darkView_(ui::View::make<ui::View>()) {
  darkView_->setBackgroundColor(Color::black(kDimmingAlpha));
}

void KPHalfScreenController::didMake() {
  // The recognizer needs a pointer to the controller, and shared_from_this does not work inside a
  // constructor, so this setup waits for didMake. The pointer is weak because the controller owns
  // the recognizer; a strong one would keep both alive for good.
  const std::weak_ptr<KPHalfScreenController> weakSelf =
      std::static_pointer_cast<KPHalfScreenController>(shared_from_this());
  tapGestureRecognizer_ =
      ui::GestureRecognizer::make<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
        if (const auto self = weakSelf.lock()) self->dismiss();
      });
  darkView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  darkView_->setUserInteractionEnabled(true);
  darkView_->addGestureRecognizer(tapGestureRecognizer_);
}

void KPHalfScreenController::dismiss() {
  if (const auto presented = presentedViewController())
    presented->dismissViewControllerAnimatedCompletion(true);
}

Rect KPHalfScreenController::frameOfPresentedViewInContainerView() const {
  const auto container = containerView();
  const Rect frame = container ? container->frame() : Rect{};
  // A container 800 high gives a sheet at y 320 with height 480. Without a container the result is
  // an empty rectangle.
  return {0, kUncoveredShare * frame.height(), frame.width(), (1 - kUncoveredShare) * frame.height()};
}

void KPHalfScreenController::presentationTransitionWillBegin() {
  PresentationController::presentationTransitionWillBegin();
  // Starts transparent, so the animation alongside the transition has something to fade from.
  darkView_->setAlpha(0);
  if (const auto container = containerView()) container->addSubview(darkView_);
  if (const auto coordinator = transitionCoordinator()) {
    const auto dimming = darkView_;
    coordinator->animateAlongsideTransition([dimming] { dimming->setAlpha(1); });
  }
}

void KPHalfScreenController::dismissalTransitionWillBegin() {
  PresentationController::dismissalTransitionWillBegin();
  const auto coordinator = transitionCoordinator();
  if (!coordinator) return;
  // The blocks hold the view itself, so the fade and the removal do not depend on this controller
  // still being alive.
  const auto dimming = darkView_;
  coordinator->animateAlongsideTransition([dimming] { dimming->setAlpha(0); },
                                          [dimming](bool) { dimming->removeFromSuperview(); });
}

void KPHalfScreenController::containerViewWillLayoutSubviews() {
  PresentationController::containerViewWillLayoutSubviews();
  if (const auto presented = presentedView()) {
    // Clipping makes the rounded corners cut the content of the sheet too.
    presented->setClipsToBounds(true);
    presented->setCornerRadius(kCornerRadius);
  }
}

void KPHalfScreenController::containerViewDidLayoutSubviews() {
  PresentationController::containerViewDidLayoutSubviews();
  // Set again after each layout of the container, so the sheet and the dark view follow a change
  // of size such as a rotation.
  if (const auto presented = presentedView()) presented->setFrame(frameOfPresentedViewInContainerView());
  if (const auto container = containerView()) darkView_->setFrame(container->bounds());
}
