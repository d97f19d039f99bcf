/*
 * Edits text held as code points, converting from and to UTF-8 at the edges, so positions and
 * lengths count code points and not bytes. editForKey and clipboardKey only propose an edit, and
 * the text changes when it is passed to apply. moveForKey changes just the selection, using
 * anchor_ as the end that stays fixed while Shift extends it.
 */
#include "platform/ui/TextEditingBuffer.h"

#include <algorithm>

#include "platform/photos/Pasteboard.h"

namespace plat::ui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes a sequence with this lead byte has, 0 when it cannot lead.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms, which is why decode
  // checks just lengths 3 and 4 for those.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

// Never fails: a byte that cannot be decoded becomes one U+FFFD and decoding resumes at the next
// byte.
std::u32string TextEditingBuffer::decode(const std::string& utf8) {
  std::u32string result;
  size_t index = 0;
  while (index < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[index]);
    const int length = sequenceLength(lead);
    if (length == 0 || index + size_t(length) > utf8.size()) {
      result.push_back(kReplacement);
      ++index;
      continue;
    }
    // The mask keeps the lead byte's payload bits, 0x0F for length 3. The bytes E2 82 AC give 0x2,
    // then 0x82, then 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[index + size_t(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (!valid || overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      result.push_back(kReplacement);
      // Skips one byte, not the whole sequence, so valid text after a broken lead survives: E2 41
      // 42 decodes to U+FFFD, A, B.
      ++index;
      continue;
    }
    result.push_back(code);
    index += size_t(length);
  }
  return result;
}

std::string TextEditingBuffer::encode(const std::u32string& text) {
  std::string result;
  for (char32_t code : text) {
    if (code < 0x80) {
      result.push_back(char(code));
    } else if (code < 0x800) {
      result.push_back(char(0xC0 | (code >> 6)));
      result.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      result.push_back(char(0xE0 | (code >> 12)));
      result.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      result.push_back(char(0x80 | (code & 0x3F)));
    } else {
      result.push_back(char(0xF0 | (code >> 18)));
      result.push_back(char(0x80 | ((code >> 12) & 0x3F)));
      result.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      result.push_back(char(0x80 | (code & 0x3F)));
    }
  }
  return result;
}

std::string TextEditingBuffer::text() const {
  return encode(text_);
}

void TextEditingBuffer::setText(const std::string& text) {
  text_ = decode(text);
  selection_ = {text_.size(), 0};
  anchor_ = text_.size();
}

TextRange TextEditingBuffer::clamped(TextRange range) const {
  const size_t location = std::min(range.location, text_.size());
  // Limiting the location first keeps the subtraction from wrapping below zero. With 5 code
  // points, {3, 10} becomes {3, 2}.
  return {location, std::min(range.length, text_.size() - location)};
}

void TextEditingBuffer::setSelectedRange(TextRange range) {
  selection_ = clamped(range);
  // Anchoring at the start means a following Shift+arrow moves the end of the range.
  anchor_ = selection_.location;
}

std::string TextEditingBuffer::textInRange(TextRange range) const {
  const TextRange r = clamped(range);
  return encode(text_.substr(r.location, r.length));
}

// Returns false, leaving edit untouched, for other keys and when there is nothing to delete, such
// as Backspace at the start. A selection is removed whole by either key.
bool TextEditingBuffer::editForKey(const KeyPress& key, Edit& edit) const {
  if (key.key != Key::Backspace && key.key != Key::Delete) return false;
  if (selection_.length > 0) {
    edit = {selection_, ""};
    return true;
  }
  if (key.key == Key::Backspace) {
    if (selection_.location == 0) return false;
    edit = {{selection_.location - 1, 1}, ""};
  } else {
    if (selection_.location >= text_.size()) return false;
    edit = {{selection_.location, 1}, ""};
  }
  return true;
}

void TextEditingBuffer::apply(const Edit& edit) {
  const TextRange range = clamped(edit.range);
  const std::u32string replacement = decode(edit.replacement);
  text_.replace(range.location, range.length, replacement);
  // The caret lands after the inserted text: replacing {2, 3} with two code points puts it at 4.
  selection_ = {range.location + replacement.size(), 0};
  anchor_ = selection_.location;
}

// The result tells whether the key was handled, not whether text changes; edit is set only for a
// cut or a paste. Copying with no selection still counts as handled and leaves the pasteboard as
// it was.
bool TextEditingBuffer::clipboardKey(const KeyPress& key, std::optional<Edit>& edit) const {
  if (!(key.modifiers & KeyModifierControl)) return false;
  auto& pasteboard = photos::Pasteboard::general();
  switch (key.key) {
    case Key::C:
    case Key::X:
      if (selection_.length == 0) return true;
      pasteboard.setString(textInRange(selection_));
      if (key.key == Key::X) edit = Edit{selection_, ""};
      return true;
    case Key::V:
      if (auto text = pasteboard.string(); text && !text->empty()) edit = Edit{selection_, *text};
      return true;
    default:
      return false;
  }
}

bool TextEditingBuffer::moveForKey(const KeyPress& key) {
  const bool extend = (key.modifiers & KeyModifierShift) != 0;
  // The moving end: the caret, or the end of the selection away from the anchor.
  size_t caret = selection_.location == anchor_ ? selection_.end() : selection_.location;
  switch (key.key) {
    case Key::Left:
      // Without Shift, an arrow collapses a selection to its edge on that side instead of moving a
      // step further.
      if (!extend && selection_.length > 0) {
        caret = selection_.location;
      } else if (caret > 0) {
        --caret;
      }
      break;
    case Key::Right:
      if (!extend && selection_.length > 0) {
        caret = selection_.end();
      } else if (caret < text_.size()) {
        ++caret;
      }
      break;
    case Key::Home:
    case Key::Up:
      caret = 0;
      break;
    case Key::End:
    case Key::Down:
      caret = text_.size();
      break;
    default:
      return false;
  }
  if (!extend) anchor_ = caret;
  // Ordering the two ends lets the selection grow to either side of the anchor. From a caret at 3,
  // Shift+Left gives {2, 1}; the location now differs from the anchor, so the next press moves
  // that end and gives {1, 2}.
  selection_ = {std::min(anchor_, caret), std::max(anchor_, caret) - std::min(anchor_, caret)};
  return true;
}

}  // namespace plat::ui
