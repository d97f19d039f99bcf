/*
 * Shows and edits text of several lines, wrapped to the view's width. Keys and typed text become
 * edits made by the buffer, and offerEdit asks the delegate, applies them and reports the change;
 * setText goes past the delegate. A tap starts editing when the view is editable and the delegate
 * agrees, and keyboard input is taken only while the view is first responder. Measuring and
 * drawing share shownText and the same inset, so a change to one must be matched in the other.
 */
#include "platform/ui/TextView.h"

#include <cmath>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/Touch.h"

namespace plat::ui {

namespace {

// Applied on all four sides, so it takes 16 off both the width and the height.
constexpr double kTextInset = 8;

}  // namespace

TextView::TextView(Rect frame) : View(frame), font_(graphics::Font::systemFont(12)) {
  setBackgroundColor(graphics::Color::white());
}

void TextView::setText(const std::string& text) {
  buffer_.setText(text);
  setNeedsDisplay();
}

void TextView::setFont(const graphics::Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void TextView::setTextColor(const graphics::Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextView::setTextAlignment(graphics::TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  // A view that is being edited stops taking keys, which pressKey and insertText accept only as
  // first responder.
  if (!editable) resignFirstResponder();
}

void TextView::setSelectedRange(TextRange range) {
  buffer_.setSelectedRange(range);
  setNeedsDisplay();
}

void TextView::selectAll() {
  buffer_.selectAll();
  setNeedsDisplay();
}

// Only the first touch of the list is looked at, and it must end inside the view. The delegate is
// asked last, so it hears nothing of taps that could not start editing.
void TextView::touchesEndedWithEvent(const TouchList& touches, const Event&) {
  if (!editable_ || isFirstResponder() || touches.empty()) return;
  if (!bounds().contains(touches.front()->locationInView(this))) return;
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return;
  becomeFirstResponder();
}

void TextView::didBecomeFirstResponder() {
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
  setNeedsDisplay();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
}

// A refused edit leaves the buffer alone and is not reported.
void TextView::offerEdit(const TextEditingBuffer::Edit& edit) {
  if (auto d = delegate();
      d && !d->textViewShouldChangeTextInRangeReplacementText(*this, edit.range, edit.replacement)) {
    return;
  }
  buffer_.apply(edit);
  setNeedsDisplay();
  // The delegate is held weakly, so it is looked up again here instead of relying on the one that
  // was asked above.
  if (auto d = delegate()) d->textViewDidChange(*this);
}

void TextView::insertText(const std::string& text) {
  // Line breaks are kept, so pasted or typed text may add several lines at once.
  if (isFirstResponder() && !text.empty()) offerEdit(buffer_.editForInsertion(text));
}

bool TextView::pressKey(const KeyPress& key) {
  if (!isFirstResponder()) return View::pressKey(key);
  if (key.key == Key::A && (key.modifiers & KeyModifierControl)) {
    selectAll();
    return true;
  }
  if (key.key == Key::Return) {
    // A new line is an ordinary edit: it replaces the selection, and the delegate can refuse it.
    offerEdit(buffer_.editForInsertion("\n"));
    return true;
  }
  std::optional<TextEditingBuffer::Edit> clip;
  if (buffer_.clipboardKey(key, clip)) {
    // Copying leaves no edit to offer, yet the key is used up all the same.
    if (clip) offerEdit(*clip);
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
  return View::pressKey(key);
}

graphics::AttributedString TextView::shownText() const {
  graphics::TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  graphics::AttributedString shown(buffer_.text(), attributes);
  graphics::ParagraphStyle paragraph;
  paragraph.alignment = alignment_;
  shown.setParagraphStyle(paragraph);
  return shown;
}

// The insets come off before wrapping and go back on afterwards. For a width of 200 the text wraps
// at 184; if it then measures 120.3 by 30.2, the answer is 137 by 47. A width of 16 or less leaves
// no room between the insets and is measured unwrapped. The given height plays no part.
Size TextView::sizeThatFits(Size size) const {
  const double wrapWidth =
      size.width > 2 * kTextInset ? size.width - 2 * kTextInset : graphics::TextLayout::kUnlimited;
  const Size text = graphics::TextLayout::measure(shownText(), wrapWidth);
  // Rounded up, since rounding down could make the view slightly too small for its own text.
  return {std::ceil(text.width) + 2 * kTextInset, std::ceil(text.height) + 2 * kTextInset};
}

void TextView::draw(graphics::GraphicsContext& context) {
  const graphics::AttributedString shown = shownText();
  const Rect area = bounds().insetBy(kTextInset, kTextInset);
  graphics::GraphicsContext::StateSaver saver(context);
  // The clip is the whole bounds, not the inset area, so only what falls outside the view is cut
  // off.
  context.clipToRect(bounds());
  if (!shown.isEmpty()) graphics::TextLayout::drawInRect(shown, context, area);
}

}  // namespace plat::ui
