#pragma once

// The 0.3 s sliding presentation: the presented screen slides in from the
// left edge while a snapshot of the presenting screen drifts a third of the
// width to the right beneath it.

#include "platform/ui/ViewControllerAnimatedTransitioning.h"

class RightToLeftTransition : public plat::ui::ViewControllerAnimatedTransitioning {
 public:
  static constexpr double kDuration = 0.3;
  double transitionDuration(plat::ui::TransitionContext&) override { return kDuration; }
  void animateTransition(plat::ui::TransitionContext& context) override;
};
