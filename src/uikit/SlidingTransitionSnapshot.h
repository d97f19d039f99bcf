#pragma once

// What both sliding transitions share: a still of a screen, taken after its
// pending layout, and the ease-out slide they run.

#include <functional>
#include <memory>

#include "platform/ui/TransitionContext.h"

namespace plat::ui {
class View;
}

class SlidingTransitionSnapshot {
 public:
  static constexpr double kDuration = 0.3;
  // An image view showing `view` as it is, at the origin with its size.
  static std::shared_ptr<plat::ui::View> take(plat::ui::View& view);
  // Runs `moves` animated over kDuration with the ease-out curve, then
  // `finish` and completes the transition.
  static void slide(plat::ui::TransitionContext& context, const std::function<void()>& moves,
                    std::function<void()> finish);
};
