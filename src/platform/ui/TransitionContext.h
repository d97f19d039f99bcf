#pragma once

// What an animator of a presentation or dismissal works with: the container
// view, the controllers and views on both sides, their frames, and the call
// that ends the transition. Ending it twice is ignored (with a log line).
// It is also the transition's coordinator: animations others want to run
// alongside start with the transition's own animation, for its duration,
// and their completions run once the transition has ended.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace plat::ui {

class View;
class ViewController;

enum class TransitionKey { From, To };

class TransitionContext {
 public:
  using Completion = std::function<void(bool didComplete)>;

  TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                    std::shared_ptr<ViewController> to, bool animated, Completion completion);

  const std::shared_ptr<View>& containerView() const { return container_; }
  std::shared_ptr<ViewController> viewControllerForKey(TransitionKey key) const;
  std::shared_ptr<View> viewForKey(TransitionKey key) const;
  bool isAnimated() const { return animated_; }
  // Where the controller's view is before and after (empty when it is not
  // shown on that side).
  Rect initialFrameForViewController(const ViewController& controller) const;
  Rect finalFrameForViewController(const ViewController& controller) const;
  void setInitialFrame(TransitionKey key, Rect frame);
  void setFinalFrame(TransitionKey key, Rect frame);

  void completeTransition(bool didComplete);
  bool isCompleted() const { return completed_; }
  // Runs once the transition has ended, after its own completion; one at a
  // time (false: one is already waiting, or the transition has ended).
  bool setFollowUp(Completion followUp);
  bool hasFollowUp() const { return static_cast<bool>(followUp_); }

  // Runs `animation` alongside the transition (at once and without
  // animation when the transition's animation has already started) and
  // `completion` after the transition has ended; false once it has ended.
  bool animateAlongsideTransition(std::function<void()> animation, Completion completion = {});
  // For the presenter: starts the alongside animations, `duration` seconds
  // long (not animated for 0).
  void startAlongsideAnimations(double duration);

 private:
  std::shared_ptr<View> container_;
  std::shared_ptr<ViewController> from_;
  std::shared_ptr<ViewController> to_;
  bool animated_;
  Rect initial_[2];
  Rect final_[2];
  Completion completion_;
  Completion followUp_;
  std::vector<std::function<void()>> alongside_;
  std::vector<Completion> alongsideCompletions_;
  std::optional<double> alongsideDuration_;
  bool completed_ = false;
};

}  // namespace plat::ui
