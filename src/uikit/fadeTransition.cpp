/*
 * Starts a cross-dissolve with an empty change block, leaving the actual change to the caller.
 */
#include "uikit/fadeTransition.h"

#include "platform/ui/ViewAnimator.h"

void fadeTransition(plat::ui::View& view, double duration) {
  plat::ui::AnimationOptions options;
  options.curve = plat::ui::AnimationCurve::EaseOut;
  plat::ui::ViewAnimator::transitionWithView(
      view, duration, plat::ui::ViewTransition::CrossDissolve, [] {}, {}, options);
}
