/*
 * Makes the still and runs the slide for the sliding transitions, ending the transition itself so
 * that its callers supply just the moves and their own tidying up.
 */
#include "uikit/SlidingTransitionSnapshot.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimator.h"

using plat::ui::View;

std::shared_ptr<View> SlidingTransitionSnapshot::take(View& view) {
  view.layoutIfNeeded();
  auto still = View::make<plat::ui::ImageView>(plat::Rect{{0, 0}, view.bounds().size});
  still->setImage(view.snapshot());
  return still;
}

void SlidingTransitionSnapshot::slide(plat::ui::TransitionContext& context,
                                      const std::function<void()>& moves, std::function<void()> finish) {
  plat::ui::AnimationOptions options;
  options.curve = plat::ui::AnimationCurve::EaseOut;
  // The context is held by plain pointer and must outlive the slide.
  auto* contextPointer = &context;
  plat::ui::ViewAnimator::animateWithDurationDelayOptions(kDuration, options, moves,
                                                          [contextPointer, finish = std::move(finish)](bool) {
                                                            // The caller's views are tidied before the context
                                                            // hears of the end. The animation's own result is
                                                            // ignored, so an interrupted slide completes as
                                                            // well.
                                                            if (finish) finish();
                                                            contextPointer->completeTransition(true);
                                                          });
}
