/*
 * Draws a label's text with an outline by first drawing a second, short-lived label whose runs are
 * stroked in the border colour, then the normal text over it.
 */
#include "text/oZOutlinedLabel.h"

#include "platform/graphics/AttributedString.h"

void oZOutlinedLabel::setBorderThickness(int32_t thickness) {
  borderThickness_ = thickness;
  setNeedsDisplay();
}

void oZOutlinedLabel::setBorderColor(const plat::graphics::Color& color) {
  borderColor_ = color;
  setNeedsDisplay();
}

std::shared_ptr<plat::ui::Label> oZOutlinedLabel::outlineLabel() const {
  auto outline = View::make<plat::ui::Label>(bounds());
  outline->setFont(font());
  outline->setNumberOfLines(numberOfLines());
  outline->setAdjustsFontSizeToFitWidth(adjustsFontSizeToFitWidth());
  outline->setMinimumScaleFactor(minimumScaleFactor());
  outline->setShadowColor(shadowColor());
  outline->setShadowOffset(shadowOffset());
  // The stroke width is a share of each run's font size as drawn, so that
  // the outline keeps its width in points when the text shrinks to fit.
  const double fontScale = fittingFontScale();
  plat::graphics::AttributedString stroked;
  for (const auto& run : attributedText().runs()) {
    plat::graphics::TextAttributes attributes = run.attributes;
    const double size = attributes.font.value_or(font()).pointSize() * fontScale;
    attributes.foregroundColor = borderColor_;
    attributes.foregroundPattern.reset();
    attributes.strokeColor = borderColor_;
    // The width is a percentage of the font size: thickness 3 on a 20-point font shrunk to half
    // gives 3 / 10 * 100 = 30. A size of 0 gives no stroke instead of a division by zero.
    attributes.strokeWidth = size > 0 ? borderThickness_ / size * 100 : 0;
    stroked.append(run.text, attributes);
  }
  stroked.setParagraphStyle(attributedText().paragraphStyle());
  outline->setAttributedText(std::move(stroked));
  return outline;
}

void oZOutlinedLabel::draw(plat::graphics::GraphicsContext& context) {
  if (attributedText().isEmpty()) return;
  // The outline goes first so that the text covers the part of the stroke that falls inside the
  // letters.
  if (borderThickness_ > 0) outlineLabel()->draw(context);
  Label::draw(context);
}
