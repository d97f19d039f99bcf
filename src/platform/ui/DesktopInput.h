#pragma once

// Turns desktop input into touches and key commands, so that every screen
// takes the mouse, the wheel and the keyboard without code of its own.
//
// - Left button: one finger that is never held long (Touch::isPointerPress):
//   held still, it stays a press that may become a drag. With Control held
//   when it goes down, two fingers about the point where the drag began, so
//   that dragging pinches (away from that point spreads them) and turns
//   about it.
// - Right button: a finger already held long (Touch::isHeldPress): long
//   presses begin at once, taps ignore it.
// - Middle button: two fingers side by side that move together (a pan).
// - Wheel: scrolls the deepest scroll view under the pointer that can move
//   that way (Shift turns a vertical wheel sideways); failing that, the
//   deepest one there that scrolls only sideways takes a vertical wheel
//   sideways (down going right); failing that, where a
//   view under the pointer pinches, a short pinch about the pointer (away
//   from the user zooms in). With Control held it only zooms. Over nothing
//   that takes it, it does nothing.
// - Keys and typed text go to the keyboard's first responder; keys it does
//   not take go to the key commands (KeyCommands.h).
// - Touch-screen fingers are touches.
// Positions are in window points. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Event.h"
#include "platform/ui/TouchSynthesizer.h"

namespace plat::ui {

class Window;

// Wheel steps: y > 0 away from the user, x > 0 to the right; fractions are
// a touchpad's fine steps.
struct WheelDelta {
  double x = 0;
  double y = 0;
};

enum class MouseButton { Left, Right, Middle };

class DesktopInput {
 public:
  // Half the finger spread of a pinch made by the wheel or a Control drag,
  // and the zoom of one wheel step.
  static constexpr double kPinchSpread = 100;
  static constexpr double kWheelStepScale = 1.1;
  // Points one wheel step scrolls.
  static constexpr double kWheelScrollStep = 40;
  // Half the distance between the two fingers of a middle-button drag.
  static constexpr double kPanSpread = 5;

  // `window` is the window the input falls on (null: none yet).
  DesktopInput(TouchSynthesizer& touches, std::function<Window*()> window);

  // `clicks` counts a quick series of clicks at one place (2 for a double
  // click); the finger's tap count. A second button while one is down is
  // ignored.
  void mouseDown(Point point, MouseButton button, uint32_t modifiers, int clicks = 1);
  // Ignored unless a button is down.
  void mouseMove(Point point);
  void mouseUp(Point point, MouseButton button);
  void wheel(Point point, WheelDelta delta, uint32_t modifiers);

  void fingerDown(int64_t finger, Point point);
  void fingerMove(int64_t finger, Point point);
  void fingerUp(int64_t finger, Point point);

  // False when neither the first responder nor a key command took the key.
  bool keyDown(const KeyPress& key);
  bool textInput(const std::string& text);

  // Cancels every touch (the window lost focus or closed).
  void cancelAll();

 private:
  std::vector<Point> mouseFingers(Point point) const;
  // With onlySideways, only scroll views that cannot move up or down.
  bool scrollUnder(Point point, WheelDelta delta, bool onlySideways = false);
  bool pinchesUnder(Point point) const;
  void pinchAt(Point point, double steps);

  TouchSynthesizer& touches_;
  std::function<Window*()> window_;
  std::optional<MouseButton> button_;
  bool twoFingerDrag_ = false;
  Point dragStart_;
  std::vector<int> mouseTouches_;
  std::map<int64_t, int> fingerTouches_;
};

}  // namespace plat::ui
