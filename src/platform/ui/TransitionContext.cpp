#include "platform/ui/TransitionContext.h"

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"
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
  completed_ = true;
  if (auto completion = std::move(completion_)) completion(didComplete);
  if (auto followUp = std::move(followUp_)) followUp(didComplete);
}

bool TransitionContext::setFollowUp(Completion followUp) {
  if (completed_ || followUp_) return false;
  followUp_ = std::move(followUp);
  return true;
}

}  // namespace plat::ui
