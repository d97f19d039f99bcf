#pragma once

// The on-screen keyboard as the interface sees it on a desktop: it is
// "shown" while a responder that takes text is first responder, and the
// show and hide are posted with the frame it would cover (the bottom of the
// key window's screen), so that screens can move their fields out of the
// way. Keys and typed text (from SDL text input or the test driver) go to
// the first responder. A front end hooks text input on and off.
// Main thread only.

#include <functional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Event.h"

namespace plat::ui {

class Responder;

inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShow";
inline constexpr const char* kKeyboardDidShowNotification = "KeyboardDidShow";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHide";
inline constexpr const char* kKeyboardDidHideNotification = "KeyboardDidHide";
// userInfo keys: the frame as an array x, y, width, height in screen points,
// and the animation's duration in seconds.
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "KeyboardFrameEnd";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "KeyboardAnimationDuration";

class Keyboard {
 public:
  static constexpr double kAnimationDuration = 0.25;
  // Fraction of the screen's height the keyboard covers.
  static constexpr double kHeightFraction = 0.4;

  static Keyboard& shared();

  Responder* firstResponder() const { return firstResponder_; }
  bool isVisible() const { return visible_; }
  // The frame the keyboard covers in screen points (empty when hidden).
  Rect frame() const;

  // Focus changes; false when the current responder refuses to resign or
  // the new one cannot become first responder.
  bool makeFirstResponder(Responder* responder);
  void responderDestroyed(Responder* responder);

  // Input from a front end; false when nobody handled it.
  bool sendKey(const KeyPress& key);
  bool sendText(const std::string& text);

  // Called with true when text input should start (the keyboard shows) and
  // false when it stops.
  void setTextInputHook(std::function<void(bool)> hook) { textInputHook_ = std::move(hook); }

  // No first responder, hidden, no hook (tests).
  void reset();

 private:
  Keyboard() = default;
  void setVisible(bool visible);
  Rect shownFrame() const;

  Responder* firstResponder_ = nullptr;
  bool visible_ = false;
  std::function<void(bool)> textInputHook_;
};

}  // namespace plat::ui
