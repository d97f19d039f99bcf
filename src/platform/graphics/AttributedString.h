#pragma once

// Text with attributes per run, for interface text (labels, buttons, text
// views): font, colour, letter spacing, outline, shadow, and one paragraph
// style for the whole string. Measured and drawn by TextLayout.

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace plat::graphics {

struct TextShadow {
  Size offset;  // device pixels, as GraphicsContext::setShadow
  double blur = 0;
  Color color = Color::black(1.0 / 3);
};

struct TextAttributes {
  std::optional<Font> font;  // the system font of size 12 when absent
  Color foregroundColor = Color::black();
  // Fills with this tile (anchored in base space) instead of the colour.
  std::optional<Image> foregroundPattern;
  double kern = 0;                   // extra advance after each character
  std::optional<Color> strokeColor;  // the foreground colour when absent
  // Per cent of the font size: 0 fills only, positive strokes only,
  // negative fills and strokes.
  double strokeWidth = 0;
  std::optional<TextShadow> shadow;
};

enum class TextAlignment { Natural, Left, Center, Right, Justified };
enum class LineBreakMode {
  WordWrapping,  // break between words; words longer than a line break anywhere
  CharWrapping,
  Clipping,  // no wrapping
  TruncatingHead,
  TruncatingTail,
  TruncatingMiddle,
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
  double lineSpacing = 0;  // extra space between lines
};

class AttributedString {
 public:
  struct Run {
    std::string text;
    TextAttributes attributes;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  void append(std::string text, TextAttributes attributes);
  void append(const AttributedString& other);
  const std::vector<Run>& runs() const { return runs_; }
  std::string string() const;
  bool isEmpty() const;

  const ParagraphStyle& paragraphStyle() const { return paragraph_; }
  void setParagraphStyle(const ParagraphStyle& style) { paragraph_ = style; }

 private:
  std::vector<Run> runs_;
  ParagraphStyle paragraph_;
};

}  // namespace plat::graphics
