/*
 * Counts completed taps and settles the gesture as ended or failed. Each touch's starting point is
 * kept to measure its movement, and the highest finger count is kept to check the tap once all
 * fingers lift. Between taps a delayed callback fails the gesture unless gapGeneration_ has
 * changed in the meantime.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "platform/ui/Touch.h"

namespace plat::ui {

namespace {

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

void TapGestureRecognizer::touchesBegan(const TouchList& began, const Event&) {
  ++gapGeneration_;  // the next tap arrived in time
  for (const auto& touch : began) {
    if (touch->isHeldPress()) {
      setState(GestureState::Failed);
      return;
    }
    starts_[touch.get()] = touch->locationInWindow();
  }
  // Keeps the peak, because fingers may land at different moments; the exact count is checked only
  // at release.
  mostTouchesThisTap_ = std::max(mostTouchesThisTap_, touches().size());
  if (mostTouchesThisTap_ > static_cast<size_t>(touchesRequired_)) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchList& moved, const Event&) {
  for (const auto& touch : moved) {
    auto start = starts_.find(touch.get());
    if (start != starts_.end() && distance(start->second, touch->locationInWindow()) > kAllowableMovement) {
      setState(GestureState::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchList& ended, const Event&) {
  if (ended.size() < touches().size()) return;  // fingers still down
  if (mostTouchesThisTap_ != static_cast<size_t>(touchesRequired_)) {
    setState(GestureState::Failed);
    return;
  }
  ++tapsDone_;
  mostTouchesThisTap_ = 0;
  starts_.clear();
  if (tapsDone_ >= tapsRequired_) {
    setState(GestureState::Ended);
    return;
  }
  // The callback remembers this number. A new touch or a reset raises the counter, so an outdated
  // callback finds a mismatch and does nothing.
  const int generation = ++gapGeneration_;
  scheduleAfter(kMaximumTapGap, [generation](GestureRecognizer& self) {
    auto& tap = static_cast<TapGestureRecognizer&>(self);
    if (tap.gapGeneration_ == generation && tap.state() == GestureState::Possible) {
      tap.setState(GestureState::Failed);
    }
  });
}

void TapGestureRecognizer::didReset() {
  tapsDone_ = 0;
  mostTouchesThisTap_ = 0;
  ++gapGeneration_;
  starts_.clear();
}

}  // namespace plat::ui
