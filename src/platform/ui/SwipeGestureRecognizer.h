#pragma once

// Recognises a one-finger flick in one of the allowed directions: the finger
// travels at least kMinimumDistance along the direction, at most half as far
// across it, and lifts. Discrete: it ends (recognised) or fails. On the
// desktop a mouse drag makes the same flick.

#include <cstdint>
#include <map>

#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {

enum SwipeDirection : uint32_t {
  SwipeDirectionRight = 1 << 0,
  SwipeDirectionLeft = 1 << 1,
  SwipeDirectionUp = 1 << 2,
  SwipeDirectionDown = 1 << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMinimumDistance = 50;

  // The directions that count (right by default).
  uint32_t direction() const { return direction_; }
  void setDirection(uint32_t direction) { direction_ = direction; }

  // The direction a travel of (dx, dy) makes, or 0 when it makes none.
  static uint32_t directionOfTravel(double dx, double dy);

 protected:
  using GestureRecognizer::GestureRecognizer;
  SwipeGestureRecognizer() = default;

  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void didReset() override;

 private:
  uint32_t direction_ = SwipeDirectionRight;
  bool started_ = false;
  Point start_;
};

}  // namespace plat::ui
