/*
 * Puts a still of the presenting screen and then the live presented screen into the container, and
 * hands both moves to the shared slide, which completes the transition. The still is removed when
 * the slide ends.
 */
#include "uikit/RightToLeftTransition.h"

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "uikit/SlidingTransitionSnapshot.h"

using plat::Rect;
using plat::ui::TransitionKey;

void RightToLeftTransition::animateTransition(plat::ui::TransitionContext& context) {
  auto presenting = context.viewControllerForKey(TransitionKey::From);
  auto presented = context.viewControllerForKey(TransitionKey::To);
  if (!presenting || !presented) {
    plat::logWarning("RightToLeftTransition: a presentation without both screens");
    // No slide will run to complete the transition, so it is done here.
    context.completeTransition(true);
    return;
  }
  auto container = context.containerView();
  auto still = SlidingTransitionSnapshot::take(*presenting->view());
  auto moving = presented->view();
  // The still goes in first, so the presented screen passes over it.
  container->addSubview(still);
  container->addSubview(moving);
  Rect frame = context.finalFrameForViewController(*presented);
  if (frame.size.width <= 0 || frame.size.height <= 0) frame = container->bounds();
  const double width = frame.width();
  // With a width of 390 the screen travels from -390 to 0 while the still drifts from 0 to 130.
  moving->setFrame({-width, frame.y(), width, frame.height()});
  SlidingTransitionSnapshot::slide(
      context,
      [moving, still, frame, width] {
        moving->setFrame({0, frame.y(), width, frame.height()});
        still->setFrame({width / 3, 0, still->frame().width(), still->frame().height()});
      },
      [still] { still->removeFromSuperview(); });
}
