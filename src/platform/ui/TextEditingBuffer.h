#pragma once

// The text being edited in a text field or view and its selection, with the
// editing keys. Positions count characters (Unicode code points), never
// bytes, so an edit cannot split a character; text comes and goes as UTF-8
// (invalid bytes become U+FFFD).

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ui/Event.h"

namespace plat::ui {

struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

class TextEditingBuffer {
 public:
  std::string text() const;
  // Replaces everything; the caret goes to the end.
  void setText(const std::string& text);
  size_t length() const { return text_.size(); }
  TextRange selectedRange() const { return selection_; }
  // Clamped to the text.
  void setSelectedRange(TextRange range);
  void selectAll() { setSelectedRange({0, text_.size()}); }
  std::string textInRange(TextRange range) const;

  // The edit a key or typed text asks for, before it is made, so a delegate
  // can refuse it; null when the key edits nothing (moves the caret, say).
  struct Edit {
    TextRange range;
    std::string replacement;
  };
  Edit editForInsertion(const std::string& text) const { return {selection_, text}; }
  bool editForKey(const KeyPress& key, Edit& edit) const;
  // Makes an edit; the caret goes after the replacement.
  void apply(const Edit& edit);
  // Ctrl+C, Ctrl+X and Ctrl+V through the general pasteboard; false for
  // other keys. Copying leaves `edit` empty; cutting and pasting set the
  // edit to make.
  bool clipboardKey(const KeyPress& key, std::optional<Edit>& edit) const;
  // Caret movement and selection extension; false for keys that do not move.
  bool moveForKey(const KeyPress& key);

  static std::u32string decode(const std::string& utf8);
  static std::string encode(const std::u32string& text);

 private:
  TextRange clamped(TextRange range) const;

  std::u32string text_;
  TextRange selection_;
  // The fixed end of a selection grown with Shift.
  size_t anchor_ = 0;
};

}  // namespace plat::ui
