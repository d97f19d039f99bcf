#pragma once

// Lays out one line of text and draws it glyph by glyph, each glyph placed
// and turned by two rules its caller supplies (the text renderer supplies an
// arc). The rules take the glyph's distance from the line's start times
// `distanceToTFactor`, as a float. Only the first line of a text with line
// breaks is measured and drawn. Main thread only; one shared instance.

#include <functional>
#include <string_view>

#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GlyphLine.h"

class KPCurvedTextPainter {
 public:
  using LocationBlock = std::function<plat::Point(float)>;
  using AngleBlock = std::function<double(float)>;

  // One line of text with what it is drawn with.
  struct Line {
    std::string_view text;
    plat::graphics::Font font;
    double kern = 0;
    plat::graphics::TextPaint paint;
  };

  double distanceToTFactor() const { return distanceToTFactor_; }
  void setDistanceToTFactor(double value) { distanceToTFactor_ = value; }

  // Width from the first glyph's origin to the last glyph's origin (0 for
  // one glyph), height the line's height.
  plat::Size getTextSize(const Line& line) const;
  // Each glyph inside its own saved state, so the context's transform is
  // the same after the drawing as before.
  void drawTextOnContextLocationBlockAngleBlock(const Line& line, plat::graphics::GraphicsContext& context,
                                                const LocationBlock& location, const AngleBlock& angle) const;

 private:
  static plat::graphics::GlyphLine firstLine(const Line& line);

  double distanceToTFactor_ = 1;
};
