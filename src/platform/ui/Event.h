#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace plat::ui {

class Touch;
class View;

// A set of touches delivered together: every touch that is down, each with
// the phase it has in this event.
class Event {
 public:
  explicit Event(double timestamp, std::vector<std::shared_ptr<Touch>> touches = {})
      : timestamp_(timestamp), touches_(std::move(touches)) {}

  double timestamp() const { return timestamp_; }
  const std::vector<std::shared_ptr<Touch>>& allTouches() const { return touches_; }
  // Touches whose hit view is `view`.
  std::vector<std::shared_ptr<Touch>> touchesForView(const View* view) const;

 private:
  double timestamp_;
  std::vector<std::shared_ptr<Touch>> touches_;
};

// A key pressed on the keyboard, for editing keys and key commands; typed
// text arrives separately as UTF-8 (insertText), after the input method.
// Every key the front end reports arrives: keys without a name here come as
// Other, with the front end's own key code.
enum class Key {
  Other,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Return,
  Tab,
  Escape,
  Space,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12
};

enum KeyModifier : uint32_t {
  KeyModifierNone = 0,
  KeyModifierShift = 1 << 0,
  KeyModifierControl = 1 << 1,
  KeyModifierAlt = 1 << 2,
};

struct KeyPress {
  Key key = Key::Other;
  uint32_t modifiers = KeyModifierNone;
  // The front end's code for the key (for Other keys above all); 0 from tests.
  int32_t code = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace plat::ui
