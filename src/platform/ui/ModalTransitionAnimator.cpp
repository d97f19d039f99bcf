/*
 * Moves or fades a single view, the arriving one when presenting and the leaving one when
 * dismissing, then completes the context.
 */
#include "platform/ui/ModalTransitionAnimator.h"

#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"

namespace plat::ui {

void ModalTransitionAnimator::animateTransition(TransitionContext& context) {
  const auto container = context.containerView();
  const auto key = presenting_ ? TransitionKey::To : TransitionKey::From;
  const auto controller = context.viewControllerForKey(key);
  const auto view = context.viewForKey(key);
  // Without something to animate the transition is still completed; otherwise the controllers
  // would stay marked as in transition.
  if (!container || !controller || !view) {
    context.completeTransition(true);
    return;
  }
  const Rect shown = presenting_ ? context.finalFrameForViewController(*controller)
                                 : context.initialFrameForViewController(*controller);
  Rect below = shown;
  // In a container 800 high the view starts, or ends, at y 800, just out of sight.
  below.origin.y = container->bounds().maxY();
  const bool fade = style_ == ModalTransitionStyle::CrossDissolve;
  if (presenting_) {
    // The starting state is set without animation, so an enclosing animation cannot animate the
    // jump to it.
    ViewAnimator::performWithoutAnimation([&] {
      container->addSubview(view);
      view->setFrame(fade ? shown : below);
      if (fade) view->setAlpha(0);
    });
  }
  // The completion refers to the context, which must therefore live until the animation ends; the
  // presented controller's transition_ holds it.
  ViewAnimator::animateWithDuration(
      transitionDuration(context),
      [&] {
        if (fade) {
          view->setAlpha(presenting_ ? 1 : 0);
        } else {
          view->setFrame(presenting_ ? shown : below);
        }
      },
      [&context](bool) { context.completeTransition(true); });
}

}  // namespace plat::ui
