#pragma once

// One line of text shaped into positioned glyphs (HarfBuzz), with the glyph
// outlines (FreeType) as paths. Coordinates are y-down with the baseline at
// y = 0 and the line's origin at x = 0: ink above the baseline has negative y.
// This is the engine for text drawn as artwork (outlines, shadows, letter
// spacing, glyphs placed along curves); interface text uses TextLayout.
// Shaping and outlines work on any thread (each thread reads its own copy of
// the font files).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

namespace plat::graphics {

class GraphicsContext;

// How glyphs are painted. `strokeWidth` is in per cent of the font size:
// 0 fills only, a positive width strokes only (hollow letters), a negative
// width fills and then strokes with its magnitude.
struct TextPaint {
  Color fillColor = Color::black();
  // Fills with this tile instead of the colour when set (a textured text);
  // the tiles are anchored at `patternPhase` in the context's base space.
  std::optional<Image> fillPattern;
  Point patternPhase;
  Color strokeColor = Color::black();
  double strokeWidth = 0;
};

class GlyphLine {
 public:
  struct Glyph {
    uint32_t id = 0;
    uint32_t cluster = 0;  // byte offset of its characters in the text
    Point position;        // glyph origin on the line
    double advance = 0;    // including the kern
  };

  // Shapes the text as one line (line breaks are shaped as ordinary
  // characters: split first with splitLines). `kern` is added to the advance
  // after every character, the last one included.
  static GlyphLine shape(const Font& font, std::string_view utf8, double kern = 0);

  const Font& font() const { return font_; }
  const std::vector<Glyph>& glyphs() const { return glyphs_; }
  // Sum of the advances.
  double width() const { return width_; }

  // Loads every glyph's outline now and keeps it, for a line whose outlines
  // are read more than once (measured, then drawn); they are the same paths.
  void keepOutlines();

  // Outline of one glyph about its own origin.
  Path glyphOutline(size_t index) const;
  // Outlines of all glyphs at their positions.
  Path outline() const;
  // Union of the glyph outlines' bounds (the ink); the zero rectangle when
  // nothing has ink.
  Rect imageBounds() const;
  // The same bounds in y-up terms (y is the lowest ink, negative below the
  // baseline), as y-up text APIs report them.
  Rect imageBoundsYUp() const;

  // Draws the line with its origin at `baselineOrigin` in the context's
  // user space (which should grow y downwards for upright glyphs).
  void draw(GraphicsContext& context, Point baselineOrigin, const TextPaint& paint) const;
  // Draws one glyph with its origin at `origin`, turned by `angle` about it.
  void drawGlyph(GraphicsContext& context, size_t index, Point origin, double angle,
                 const TextPaint& paint) const;

 private:
  explicit GlyphLine(Font font) : font_(std::move(font)) {}
  void paintPath(GraphicsContext& context, const Path& path, const TextPaint& paint) const;
  Path loadOutline(size_t index) const;

  Font font_;
  std::vector<Glyph> glyphs_;
  std::vector<Path> keptOutlines_;  // empty, or one per glyph
  double width_ = 0;
};

}  // namespace plat::graphics
