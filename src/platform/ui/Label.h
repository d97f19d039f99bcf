#pragma once

// Read-only text: plain text in one font and colour, or attributed text;
// a number of lines (0: as many as fit), alignment and line breaks; an
// optional shadow; and shrinking to fit the width down to a minimum scale.
// The text is centred vertically, as labels are.

#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/View.h"

namespace plat::ui {

class Label : public View {
 public:
  std::string text() const { return attributedText_.string(); }
  void setText(const std::string& text);
  // Replaces the text and its attributes; font, colour and alignment then
  // come from the string until set again.
  const graphics::AttributedString& attributedText() const { return attributedText_; }
  void setAttributedText(graphics::AttributedString text);
  const graphics::Font& font() const { return font_; }
  void setFont(const graphics::Font& font);
  graphics::Color textColor() const { return textColor_; }
  void setTextColor(const graphics::Color& color);
  graphics::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(graphics::TextAlignment alignment);
  graphics::LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(graphics::LineBreakMode mode);
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);
  std::optional<graphics::Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<graphics::Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);

  // The scale applied to the fonts so the text fits (1 unless shrinking).
  double fittingFontScale() const;
  // The text's size when laid out within `size`'s width (0: unlimited).
  Size sizeThatFits(Size size) const;
  void sizeToFit();

  std::string accessibilityLabel() const override;
  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit Label(Rect frame = {});

 private:
  void restyle();
  graphics::AttributedString styled(double fontScale) const;
  double maxHeightForLines(const graphics::AttributedString& text) const;
  // Truncating modes shorten only the last line that fits, so a label of
  // several lines measures its text as wrapped text.
  static graphics::AttributedString asWrapped(const graphics::AttributedString& text);
  static double wrappedHeight(const graphics::AttributedString& text, double width);

  graphics::AttributedString attributedText_;
  bool plain_ = true;
  graphics::Font font_;
  graphics::Color textColor_ = graphics::Color::black();
  graphics::TextAlignment alignment_ = graphics::TextAlignment::Natural;
  graphics::LineBreakMode lineBreakMode_ = graphics::LineBreakMode::TruncatingTail;
  int numberOfLines_ = 1;
  bool adjustsFontSizeToFitWidth_ = false;
  double minimumScaleFactor_ = 0;
  std::optional<graphics::Color> shadowColor_;
  Size shadowOffset_{0, -1};
};

}  // namespace plat::ui
