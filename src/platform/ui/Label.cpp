/*
 * Lays out and draws a label's text from one stored attributed string. The style setters write the
 * label's font, colour and paragraph settings into that string through restyle, while scale and
 * shadow are applied only to copies made by styled. Drawing first finds the font scale that fits,
 * then measures, centres and clips the text; sizeThatFits measures at full scale.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/TextLayout.h"

namespace plat::ui {

using graphics::AttributedString;
using graphics::TextLayout;

namespace {

constexpr double kScaleStep = 0.02;

}  // namespace

Label::Label(Rect frame) : View(frame), font_(graphics::Font::systemFont(17)) {
  setUserInteractionEnabled(false);
  setContentMode(ContentMode::Redraw);
}

void Label::setText(const std::string& text) {
  plain_ = true;
  attributedText_ = AttributedString(text);
  restyle();
}

void Label::setAttributedText(AttributedString text) {
  // From here on restyle leaves the runs' fonts and colours alone, though it still writes the
  // label's alignment and line breaking over the whole string.
  plain_ = false;
  attributedText_ = std::move(text);
  setNeedsDisplay();
}

void Label::setFont(const graphics::Font& font) {
  font_ = font;
  restyle();
}

void Label::setTextColor(const graphics::Color& color) {
  textColor_ = color;
  restyle();
}

void Label::setTextAlignment(graphics::TextAlignment alignment) {
  alignment_ = alignment;
  restyle();
}

void Label::setLineBreakMode(graphics::LineBreakMode mode) {
  lineBreakMode_ = mode;
  restyle();
}

void Label::setNumberOfLines(int lines) {
  // A negative count becomes 0, which means no limit.
  numberOfLines_ = std::max(0, lines);
  setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSizeToFitWidth_ = adjusts;
  setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor) {
  minimumScaleFactor_ = std::clamp(factor, 0.0, 1.0);
  setNeedsDisplay();
}

void Label::setShadowColor(std::optional<graphics::Color> color) {
  shadowColor_ = color;
  setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
  shadowOffset_ = offset;
  setNeedsDisplay();
}

// Setting a style property on a plain label restyles its whole text, as
// the text then has no attributes of its own.
void Label::restyle() {
  // Rebuilding from the bare string drops the previous attributes, so nothing of an earlier style
  // lingers.
  if (plain_) {
    graphics::TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_;
    const std::string text = attributedText_.string();
    attributedText_ = text.empty() ? AttributedString() : AttributedString(text, attributes);
  }
  graphics::ParagraphStyle paragraph = attributedText_.paragraphStyle();
  paragraph.alignment = alignment_;
  // A single line has nowhere to wrap to, so word wrapping becomes clipping in the string;
  // lineBreakMode_ keeps what was set and applies again once more lines are allowed.
  paragraph.lineBreakMode = numberOfLines_ == 1 && lineBreakMode_ == graphics::LineBreakMode::WordWrapping
                                ? graphics::LineBreakMode::Clipping
                                : lineBreakMode_;
  attributedText_.setParagraphStyle(paragraph);
  setNeedsDisplay();
}

// Builds the copy that is measured and drawn. A run without a font takes the label's, and a run
// with its own shadow keeps it. The stored string stays unscaled, so repeated fitting does not
// shrink it further.
AttributedString Label::styled(double fontScale) const {
  AttributedString result;
  for (const auto& run : attributedText_.runs()) {
    graphics::TextAttributes attributes = run.attributes;
    const graphics::Font font = attributes.font.value_or(font_);
    attributes.font = font.withSize(font.pointSize() * fontScale);
    if (shadowColor_ && !attributes.shadow)
      attributes.shadow = graphics::TextShadow{shadowOffset_, 0, *shadowColor_};
    result.append(run.text, attributes);
  }
  result.setParagraphStyle(attributedText_.paragraphStyle());
  return result;
}

double Label::maxHeightForLines(const AttributedString& text) const {
  if (numberOfLines_ == 0) return bounds().height();
  const int paragraphs = std::max(1, TextLayout::lineCount(text));
  const double lineHeight = TextLayout::measure(text).height / paragraphs;
  // The extra half point keeps a rounding error from rejecting text that fits exactly.
  return std::min(bounds().height(), lineHeight * numberOfLines_ + 0.5);
}

AttributedString Label::asWrapped(const AttributedString& text) {
  AttributedString wrapped = text;
  graphics::ParagraphStyle paragraph = wrapped.paragraphStyle();
  if (paragraph.lineBreakMode != graphics::LineBreakMode::CharWrapping)
    paragraph.lineBreakMode = graphics::LineBreakMode::WordWrapping;
  wrapped.setParagraphStyle(paragraph);
  return wrapped;
}

double Label::wrappedHeight(const AttributedString& text, double width) {
  return TextLayout::measure(asWrapped(text), width).height;
}

double Label::fittingFontScale() const {
  if (!adjustsFontSizeToFitWidth_ || attributedText_.isEmpty()) return 1;
  const double width = bounds().width();
  // Even with a minimum of 0 the scale stays at one step or more, so the font size never reaches
  // zero.
  const double floor = std::max(minimumScaleFactor_, kScaleStep);
  // Tries 1, 0.98, 0.96 and so on, measuring the text anew each time, and takes the first scale
  // that fits. The floor is returned untested, so text at that scale may still be too large.
  for (double scale = 1; scale > floor; scale -= kScaleStep) {
    const AttributedString text = styled(scale);
    const bool singleLine = numberOfLines_ == 1;
    const Size size = TextLayout::measure(text, singleLine ? TextLayout::kUnlimited : width);
    // A single line is measured without a width limit and only has to be narrow enough; several
    // lines must also stay within the allowed height once wrapped.
    if (size.width <= width && (singleLine || wrappedHeight(text, width) <= maxHeightForLines(text)))
      return scale;
  }
  return floor;
}

Size Label::sizeThatFits(Size size) const {
  const AttributedString text = numberOfLines_ == 1 ? styled(1) : asWrapped(styled(1));
  const double maxWidth = numberOfLines_ == 1 || size.width <= 0 ? TextLayout::kUnlimited : size.width;
  Size measured = TextLayout::measure(text, maxWidth);
  if (numberOfLines_ > 0) {
    const int lines = TextLayout::lineCount(text, maxWidth);
    if (lines > numberOfLines_) measured.height = measured.height * numberOfLines_ / lines;
  }
  // Rounded up, so a frame of this size is not a fraction too small for its text.
  return {std::ceil(measured.width), std::ceil(measured.height)};
}

void Label::sizeToFit() {
  const Rect current = frame();
  // The current width is the wrapping limit for a label of several lines, and a width of 0 leaves
  // it unlimited. The origin stays where it is.
  setFrame({current.origin, sizeThatFits({current.width(), 0})});
}

std::string Label::accessibilityLabel() const {
  const std::string own = View::accessibilityLabel();
  // A label set explicitly wins over the displayed text.
  return own.empty() ? text() : own;
}

void Label::draw(graphics::GraphicsContext& context) {
  if (attributedText_.isEmpty()) return;
  const AttributedString text = styled(fittingFontScale());
  const Rect area = bounds();
  const double wrapWidth = numberOfLines_ == 1 ? TextLayout::kUnlimited : area.width();
  // Never more than the bounds' height, so the centring offset below does not turn negative. Text
  // 20 high in bounds of 50 starts 15 down.
  const double height = std::min(wrappedHeight(text, wrapWidth), maxHeightForLines(text));
  const Rect textRect{area.x(), area.y() + (area.height() - height) / 2, area.width(), height};
  graphics::GraphicsContext::StateSaver saver(context);
  context.clipToRect(area);
  TextLayout::drawInRect(text, context, textRect);
}

}  // namespace plat::ui
