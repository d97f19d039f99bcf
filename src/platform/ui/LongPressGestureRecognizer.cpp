/*
 * Notes where each touch began, then waits on a timer while movement or an early lift can still
 * fail the press. Scheduled timers aren't cancelled; each carries a generation number and does
 * nothing once that number is out of date.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Touch.h"

namespace plat::ui {

void LongPressGestureRecognizer::touchesBegan(const TouchList& began, const Event&) {
  // Recorded before any early return, because touchesMoved() would otherwise measure from a
  // default point.
  for (const auto& touch : began) starts_[touch.get()] = touch->locationInWindow();
  const size_t required = static_cast<size_t>(touchesRequired_);
  if (state() != GestureState::Possible) return;
  if (touches().size() > required) {
    setState(GestureState::Failed);
    return;
  }
  // The mouse's long press is its right button; its left button held still
  // is a press that may still drag.
  if (std::any_of(began.begin(), began.end(), [](const auto& touch) { return touch->isPointerPress(); })) {
    // When pointer drags are allowed, the state stays Possible with no timer, and touchesMoved()
    // begins the gesture.
    if (!beginsOnPointerDrag_) setState(GestureState::Failed);
    return;
  }
  if (touches().size() < required) return;
  if (std::all_of(touches().begin(), touches().end(),
                  [](const auto& touch) { return touch->isHeldPress(); })) {
    setState(GestureState::Began);
    return;
  }
  // If a timer carries 5 and didReset() raises the count to 6, that timer can't begin the next
  // press.
  const int generation = ++pressGeneration_;
  scheduleAfter(minimumPressDuration_, [generation, required](GestureRecognizer& self) {
    auto& press = static_cast<LongPressGestureRecognizer&>(self);
    if (press.pressGeneration_ == generation && press.state() == GestureState::Possible &&
        press.touches().size() == required) {
      press.setState(GestureState::Began);
    }
  });
}

void LongPressGestureRecognizer::touchesMoved(const TouchList& moved, const Event&) {
  if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
    return;
  }
  for (const auto& touch : moved) {
    const Point start = starts_[touch.get()];
    const Point now = touch->locationInWindow();
    // This is straight-line distance from the start. With the default of 10, a move of (6, 8) is
    // exactly 10 and still allowed, while (8, 8) is about 11.3 and too far.
    if (std::hypot(now.x - start.x, now.y - start.y) > allowableMovement_) {
      setState(touch->isPointerPress() ? GestureState::Began : GestureState::Failed);
      return;
    }
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&, const Event&) {
  if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Ended);
  } else {
    setState(GestureState::Failed);
  }
}

void LongPressGestureRecognizer::didReset() {
  ++pressGeneration_;
  starts_.clear();
}

}  // namespace plat::ui
