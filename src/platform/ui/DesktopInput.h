#pragma once

// Turns desktop input into touches. The mouse is one finger. With the
// two-finger modifier held when the button goes down, the pointer drives two
// fingers mirrored about the window's centre, so that dragging pinches and
// turns about the centre. A wheel step is a short two-finger pinch about the
// pointer (away from the user zooms in). Touch-screen fingers are touches.
// Keys and text typed go to the keyboard (Keyboard.h).
// Positions are in window points.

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

class DesktopInput {
 public:
  // Half the finger spread of a wheel pinch, and the zoom of one step.
  static constexpr double kWheelSpread = 100;
  static constexpr double kWheelStepScale = 1.1;

  DesktopInput(TouchSynthesizer& touches, std::function<Size()> windowSize);

  // `clicks` counts a quick series of clicks at one place (2 for a double
  // click); the finger's tap count.
  void mouseDown(Point point, bool twoFingerModifier, int clicks = 1);
  // Ignored unless a button is down.
  void mouseMove(Point point);
  void mouseUp(Point point);
  void wheel(Point point, double steps);

  void fingerDown(int64_t finger, Point point);
  void fingerMove(int64_t finger, Point point);
  void fingerUp(int64_t finger, Point point);

  // Keys and typed text go to the keyboard's first responder.
  void keyDown(const KeyPress& key);
  void textInput(const std::string& text);

  // Cancels every touch (the window lost focus or closed).
  void cancelAll();

 private:
  Point mirrored(Point point) const;

  TouchSynthesizer& touches_;
  std::function<Size()> windowSize_;
  std::vector<int> mouseTouches_;
  std::map<int64_t, int> fingerTouches_;
};

}  // namespace plat::ui
