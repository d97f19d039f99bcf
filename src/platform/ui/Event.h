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

// A key pressed on the keyboard, for editing keys and shortcuts; typed text
// arrives separately as UTF-8 (insertText), after the input method.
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
  Return,
  Tab,
  Escape,
  A,
  C,
  V,
  X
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
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace plat::ui
