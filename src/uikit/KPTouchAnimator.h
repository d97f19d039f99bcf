#pragma once

// Plays the touch marker's burst once at a point, on the top-most screen.
// Main thread only.

#include <functional>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

class KPTouchAnimator {
 public:
  // `point` is in `view`'s coordinates; `completion` runs once the marker is gone.
  static void animateTouchOnViewAtPointCompletionHandler(const plat::ui::View& view, plat::Point point,
                                                         std::function<void()> completion);
  // The same at the centre of the view's bounds.
  static void animateTouchOnViewCompletionHandler(const plat::ui::View& view,
                                                  std::function<void()> completion);
};
