/*
 * Holds the state of one transition and runs its callbacks in a fixed order. Alongside animations
 * wait in a list until startAlongsideAnimations() runs them together; later ones run at once.
 * completeTransition() then calls the main completion, the alongside completions in the order they
 * were added, and the follow-up, giving each the same result.
 */
#include "platform/ui/TransitionContext.h"

#include <utility>

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

TransitionContext::TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                                     std::shared_ptr<ViewController> to, bool animated, Completion completion)
    : container_(std::move(container)),
      from_(std::move(from)),
      to_(std::move(to)),
      animated_(animated),
      completion_(std::move(completion)) {}

std::shared_ptr<ViewController> TransitionContext::viewControllerForKey(TransitionKey key) const {
  return key == TransitionKey::From ? from_ : to_;
}

std::shared_ptr<View> TransitionContext::viewForKey(TransitionKey key) const {
  const auto& controller = viewControllerForKey(key);
  return controller ? controller->view() : nullptr;
}

Rect TransitionContext::initialFrameForViewController(const ViewController& controller) const {
  // Matched by address; a controller on neither side gets an empty rect.
  if (&controller == from_.get()) return initial_[0];
  if (&controller == to_.get()) return initial_[1];
  return {};
}

Rect TransitionContext::finalFrameForViewController(const ViewController& controller) const {
  if (&controller == from_.get()) return final_[0];
  if (&controller == to_.get()) return final_[1];
  return {};
}

void TransitionContext::setInitialFrame(TransitionKey key, Rect frame) {
  initial_[key == TransitionKey::From ? 0 : 1] = frame;
}

void TransitionContext::setFinalFrame(TransitionKey key, Rect frame) {
  final_[key == TransitionKey::From ? 0 : 1] = frame;
}

void TransitionContext::completeTransition(bool didComplete) {
  if (completed_) {
    logError("TransitionContext : transition completed twice");
    return;
  }
  // Set before the callbacks, so one that ends the transition again is only logged, and one that
  // adds an animation or follow-up gets false.
  completed_ = true;
  if (auto completion = std::move(completion_)) completion(didComplete);
  // The list is emptied first and the loop walks the detached copy.
  for (const auto& alongside : std::exchange(alongsideCompletions_, {})) {
    if (alongside) alongside(didComplete);
  }
  if (auto followUp = std::move(followUp_)) followUp(didComplete);
}

namespace {

void runAnimation(double duration, const std::function<void()>& animation) {
  if (duration > 0) {
    ViewAnimator::animateWithDuration(duration, animation);
  } else {
    ViewAnimator::performWithoutAnimation(animation);
  }
}

}  // namespace

bool TransitionContext::animateAlongsideTransition(std::function<void()> animation, Completion completion) {
  if (completed_) return false;
  // Stored even without an animation, so a caller can wait for the end alone; empty completions
  // are skipped when the list runs.
  alongsideCompletions_.push_back(std::move(completion));
  if (!animation) return true;
  if (alongsideDuration_) {
    runAnimation(0, animation);
  } else {
    alongside_.push_back(std::move(animation));
  }
  return true;
}

void TransitionContext::startAlongsideAnimations(double duration) {
  if (alongsideDuration_) return;
  // Having a value marks the start, even for 0. It is set before the animations run, so one added
  // from inside another runs at once and is not left waiting.
  alongsideDuration_ = duration;
  const auto animations = std::exchange(alongside_, {});
  if (animations.empty()) return;
  // Captures a local by reference, so the block must run before this function returns.
  runAnimation(duration, [&animations] {
    for (const auto& animation : animations) animation();
  });
}

bool TransitionContext::setFollowUp(Completion followUp) {
  if (completed_ || followUp_) return false;
  followUp_ = std::move(followUp);
  return true;
}

}  // namespace plat::ui
