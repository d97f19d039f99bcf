/*
 * Judges a flick when the finger lifts, by comparing where it went down with where it came up; the
 * path in between is not examined. touchesBegan stores the start, touchesEnded measures from it,
 * and didReset makes ready for the next gesture.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

#include "platform/ui/Touch.h"

namespace plat::ui {

uint32_t SwipeGestureRecognizer::directionOfTravel(double dx, double dy) {
  const double along = std::max(std::abs(dx), std::abs(dy));
  const double across = std::min(std::abs(dx), std::abs(dy));
  // A travel of (60, 20) counts as right, while (60, 40) counts as nothing because 40 exceeds half
  // of 60.
  if (along < kMinimumDistance || across > along / 2) return 0;
  if (std::abs(dx) >= std::abs(dy)) return dx > 0 ? SwipeDirectionRight : SwipeDirectionLeft;
  return dy > 0 ? SwipeDirectionDown : SwipeDirectionUp;
}

void SwipeGestureRecognizer::touchesBegan(const TouchList& began, const Event&) {
  if (started_ || touches().size() > 1 || began.size() != 1 || began.front()->isHeldPress()) {
    setState(GestureState::Failed);
    return;
  }
  started_ = true;
  start_ = began.front()->locationInWindow();
}

void SwipeGestureRecognizer::touchesEnded(const TouchList& ended, const Event&) {
  if (!started_ || ended.size() != 1) {
    setState(GestureState::Failed);
    return;
  }
  const Point end = ended.front()->locationInWindow();
  const uint32_t travel = directionOfTravel(end.x - start_.x, end.y - start_.y);
  // direction_ is a mask, so matching one of its allowed bits is enough.
  setState(travel != 0 && (travel & direction_) != 0 ? GestureState::Ended : GestureState::Failed);
}

void SwipeGestureRecognizer::didReset() {
  started_ = false;
}

}  // namespace plat::ui
