/*
 * Draws and edits a single line of text, with an optional border, a placeholder and a masked mode.
 * Typed text, pasted text and deleting keys become an Edit built by the buffer, and offerEdit puts
 * it to the delegate, applies it and sends the changed event; setText and the selection setters go
 * straight to the buffer instead. Keyboard input counts only while the field is first responder,
 * which a tap brings about if the delegate agrees. The buffer holds the real text and the
 * selection, and draw works from both, so a change to either has to be followed by
 * setNeedsDisplay.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"

namespace plat::ui {

namespace {

// Kept free at the left and right only; the text is centred vertically, so draw needs no inset
// there.
constexpr double kTextInset = 7;

}  // namespace

TextField::TextField(Rect frame) : Control(frame), font_(graphics::Font::systemFont(17)) {}

void TextField::setText(const std::string& text) {
  buffer_.setText(text);
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setFont(const graphics::Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void TextField::setTextColor(const graphics::Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setTextAlignment(graphics::TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
  borderStyle_ = style;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

void TextField::setSelectedRange(TextRange range) {
  buffer_.setSelectedRange(range);
  setNeedsDisplay();
}

void TextField::selectAll() {
  buffer_.selectAll();
  setNeedsDisplay();
}

// A touch released outside the field, or one in a field already being edited, changes nothing. The
// delegate is asked before the responder changes, so a refusal leaves the current first responder
// alone.
void TextField::endTrackingWithTouch(const Touch*, const Event*) {
  if (!isTouchInside() || isFirstResponder()) return;
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return;
  becomeFirstResponder();
}

void TextField::didBecomeFirstResponder() {
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
}

// With no delegate left the field may always give up editing. The cast is needed because the
// delegate's methods take a non-const field while this query is const.
bool TextField::canResignFirstResponder() const {
  auto d = delegate();
  return !d || d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

void TextField::didResignFirstResponder() {
  setNeedsDisplay();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
}

// The path shared by typing, pasting, cutting and deleting. A refusal returns before the buffer is
// touched, so text and selection stay as they were and no event goes out; after an accepted edit,
// the event's receivers already read the new text.
void TextField::offerEdit(const TextEditingBuffer::Edit& edit) {
  if (auto d = delegate();
      d && !d->textFieldShouldChangeCharactersInRangeReplacementString(*this, edit.range, edit.replacement)) {
    return;
  }
  buffer_.apply(edit);
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEventEditingChanged);
}

void TextField::insertText(const std::string& text) {
  if (!isFirstResponder()) return;
  // One line: line breaks from pasted or typed text are dropped.
  std::string line;
  // Going byte by byte is fine for UTF-8, as the bytes of a multi-byte character are never equal
  // to a line break. "ab\ncd" becomes "abcd".
  for (char c : text) {
    if (c != '\n' && c != '\r') line.push_back(c);
  }
  // Text made of line breaks alone leaves nothing to insert, so the delegate is not asked and the
  // selection is kept.
  if (!line.empty()) offerEdit(buffer_.editForInsertion(line));
}

// The order matters: select-all, Return and the masked-text check come before the buffer sees the
// key. Then clipboard keys, edits and caret moves are tried in turn, and a key none of them takes
// goes on to Control.
bool TextField::pressKey(const KeyPress& key) {
  if (!isFirstResponder()) return Control::pressKey(key);
  if (key.key == Key::A && (key.modifiers & KeyModifierControl)) {
    selectAll();
    return true;
  }
  // Return does not end editing by itself: the field stays first responder unless the delegate or
  // an action resigns it.
  if (key.key == Key::Return) {
    if (auto d = delegate()) d->textFieldShouldReturn(*this);
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit | ControlEventPrimaryActionTriggered);
    return true;
  }
  // A hidden password is neither copied nor cut.
  const bool copies = key.key == Key::C || key.key == Key::X;
  // Returning true uses up the key, so it neither reaches clipboardKey below nor travels on to
  // Control.
  if (secure_ && copies && (key.modifiers & KeyModifierControl)) return true;
  std::optional<TextEditingBuffer::Edit> clip;
  if (buffer_.clipboardKey(key, clip)) {
    // Empty after a copy, which changes no text but still counts as handled.
    if (clip) {
      std::erase_if(clip->replacement, [](char c) { return c == '\n' || c == '\r'; });
      offerEdit(*clip);
    }
    return true;
  }
  TextEditingBuffer::Edit edit;
  if (buffer_.editForKey(key, edit)) {
    offerEdit(edit);
    return true;
  }
  if (buffer_.moveForKey(key)) {
    setNeedsDisplay();
    return true;
  }
  return Control::pressKey(key);
}

// One bullet for each character, not each byte, so a two-byte "é" gives one dot. Character
// positions in the buffer therefore match those in the masked text, which the caret measurement in
// draw relies on.
std::string TextField::shownText() const {
  if (!secure_) return buffer_.text();
  std::string dots;
  for (size_t i = 0; i < buffer_.length(); ++i) dots += "\u2022";
  return dots;
}

std::string TextField::accessibilityLabel() const {
  const std::string own = View::accessibilityLabel();
  return own.empty() ? placeholder_ : own;
}

void TextField::draw(graphics::GraphicsContext& context) {
  const Rect b = bounds();
  if (borderStyle_ == TextBorderStyle::RoundedRect) {
    context.setFillColor(graphics::Color::white());
    context.fill(graphics::Path::roundedRect(b, 5));
    context.setStrokeColor(graphics::Color{0.8, 0.8, 0.8, 1});
    context.setLineWidth(1);
    context.stroke(graphics::Path::roundedRect(b.insetBy(0.5, 0.5), 5));
  } else if (borderStyle_ == TextBorderStyle::Line) {
    context.setStrokeColor(graphics::Color::black());
    context.setLineWidth(1);
    context.strokeRect(b.insetBy(0.5, 0.5));
  }
  // Decided from the buffer, not from what is shown: an empty field shows the placeholder in grey,
  // and its caret must not be placed by the placeholder's width.
  const bool empty = buffer_.length() == 0;
  graphics::TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = empty ? graphics::Color{0.7, 0.7, 0.72, 1} : textColor_;
  graphics::AttributedString shown(empty ? placeholder_ : shownText(), attributes);
  graphics::ParagraphStyle paragraph;
  paragraph.alignment = alignment_;
  paragraph.lineBreakMode = graphics::LineBreakMode::Clipping;
  shown.setParagraphStyle(paragraph);
  const Rect area = b.insetBy(kTextInset, 0);
  const double height = graphics::TextLayout::measure(shown).height;
  // Centred on the field's middle: text 20 high in a field 44 high starts at 22 - 10 = 12.
  const Rect textRect{area.x(), area.midY() - height / 2, area.width(), height};
  graphics::GraphicsContext::StateSaver saver(context);
  context.clipToRect(area);
  if (!shown.isEmpty()) graphics::TextLayout::drawInRect(shown, context, textRect);
  if (isFirstResponder()) {
    // The caret (or selection) after the text before it.
    const TextRange selection = buffer_.selectedRange();
    auto widthUpTo = [&](size_t characters) {
      if (empty) return 0.0;
      // Decoded to code points because the selection counts characters; cutting the UTF-8 string
      // at the same number could split one. The masked text is measured when that is what is on
      // screen.
      std::u32string all = TextEditingBuffer::decode(secure_ ? shownText() : buffer_.text());
      return graphics::TextLayout::measure(
                 graphics::AttributedString(TextEditingBuffer::encode(all.substr(0, characters)), attributes))
          .width;
    };
    const double start = textRect.x() + widthUpTo(selection.location);
    const double end = textRect.x() + widthUpTo(selection.end());
    // Filled after the text is drawn, so a selection is translucent to keep the characters under
    // it readable, while the caret is opaque.
    context.setFillColor(selection.length > 0 ? graphics::Color{0, 0.478, 1, 0.25}
                                              : graphics::Color{0, 0.478, 1, 1});
    // An empty selection has start equal to end, and the minimum of 2 turns it into a visible
    // caret. With widths of 18 and 45 before its two ends, a selection is 27 wide. The font's size
    // is the least height, for when the measured text is lower.
    context.fillRect({start, textRect.y(), std::max(2.0, end - start), std::max(height, font_.pointSize())});
  }
}

}  // namespace plat::ui
