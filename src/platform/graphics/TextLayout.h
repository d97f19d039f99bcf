#pragma once

// Measuring and drawing interface text (AttributedString) with pango.
// Layout is done without hinting, so sizes are the same at every scale.
// Lines flow down from the top of the layout; y grows downwards. Any thread
// may lay out text (pango keeps a font map per thread). Fonts are matched
// through fontconfig by family, weight and slant, so a font must come from a
// folder given to FontRegistry (a font only read with Font::fromFile is not
// seen here; GlyphLine uses such fonts directly).

#include <limits>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"

namespace plat::graphics {

class GraphicsContext;

class TextLayout {
 public:
  static constexpr double kUnlimited = std::numeric_limits<double>::infinity();

  // The size the text takes when lines are at most `maxWidth` wide (each
  // paragraph on one line when unlimited): the widest line's width and the
  // height of all lines.
  static Size measure(const AttributedString& text, double maxWidth = kUnlimited);
  // Number of lines after wrapping at `maxWidth`.
  static int lineCount(const AttributedString& text, double maxWidth = kUnlimited);
  // Baseline of the first line below the top of the layout.
  static double firstBaseline(const AttributedString& text);

  // Draws the text wrapped and aligned within the rectangle's width, its
  // first line at the rectangle's top; truncating modes shorten the lines
  // that do not fit into the rectangle.
  static void drawInRect(const AttributedString& text, GraphicsContext& context, const Rect& rect);
  // Draws the text unwrapped with the top-left of its layout at `origin`.
  static void drawAtPoint(const AttributedString& text, GraphicsContext& context, Point origin);
};

}  // namespace plat::graphics
