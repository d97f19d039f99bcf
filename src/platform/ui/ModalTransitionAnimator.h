#pragma once

// The built-in animations of a presentation or dismissal: the presented view
// slides up from below the container (and back down), or fades in (and out).

#include "platform/ui/ViewController.h"
#include "platform/ui/ViewControllerAnimatedTransitioning.h"

namespace plat::ui {

class ModalTransitionAnimator : public ViewControllerAnimatedTransitioning {
 public:
  static constexpr double kDuration = 0.3;

  ModalTransitionAnimator(ModalTransitionStyle style, bool presenting)
      : style_(style), presenting_(presenting) {}

  double transitionDuration(TransitionContext&) override { return kDuration; }
  void animateTransition(TransitionContext& context) override;

 private:
  ModalTransitionStyle style_;
  bool presenting_;
};

}  // namespace plat::ui
