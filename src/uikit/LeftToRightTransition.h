#pragma once

// The 0.3 s sliding dismissal: the dismissed screen slides out over the
// left edge while a snapshot of the screen that comes back drifts from a
// third of the width into place.

#include "platform/ui/ViewControllerAnimatedTransitioning.h"

class LeftToRightTransition : public plat::ui::ViewControllerAnimatedTransitioning {
 public:
  static constexpr double kDuration = 0.3;
  double transitionDuration(plat::ui::TransitionContext&) override { return kDuration; }
  void animateTransition(plat::ui::TransitionContext& context) override;
};
