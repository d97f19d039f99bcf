#pragma once

namespace plat::ui {

class TransitionContext;

// Animates a presentation or dismissal: it puts the views where they go in
// the context's container and calls completeTransition once, when done.
class ViewControllerAnimatedTransitioning {
 public:
  virtual ~ViewControllerAnimatedTransitioning() = default;
  virtual double transitionDuration(TransitionContext& context) = 0;
  virtual void animateTransition(TransitionContext& context) = 0;
  virtual void animationEnded(bool /*transitionCompleted*/) {}
};

}  // namespace plat::ui
