/*
 * Animates a dismissal to the left: the leaving screen moves out by its full width over a still
 * picture of the returning one, which travels a third as far and so seems to lie deeper.
 */
#include "uikit/LeftToRightTransition.h"

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "uikit/SlidingTransitionSnapshot.h"

using plat::ui::TransitionKey;

void LeftToRightTransition::animateTransition(plat::ui::TransitionContext& context) {
  auto dismissed = context.viewControllerForKey(TransitionKey::From);
  auto returning = context.viewControllerForKey(TransitionKey::To);
  if (!dismissed || !returning) {
    plat::logWarning("LeftToRightTransition: a dismissal without both screens");
    // Nothing is animated here, but the platform waits for this call before it treats the
    // transition as over.
    context.completeTransition(true);
    return;
  }
  auto container = context.containerView();
  auto still = SlidingTransitionSnapshot::take(*returning->view());
  auto moving = dismissed->view();
  // Added first so that the leaving screen covers it.
  container->addSubview(still);
  container->addSubview(moving);
  const auto size = moving->frame().size;
  const double width = size.width;
  moving->setFrame({0, 0, width, size.height});
  // At a width of 390 the still goes from 130 to 0 while the screen goes from 0 to -390.
  still->setFrame({width / 3, 0, still->frame().width(), still->frame().height()});
  SlidingTransitionSnapshot::slide(context,
                                   [moving, still, size, width] {
                                     moving->setFrame({-width, 0, width, size.height});
                                     still->setFrame({0, 0, still->frame().width(), still->frame().height()});
                                   },
                                   {});
}
