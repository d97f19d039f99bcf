/*
 * Turns UTF-8 text into positioned glyphs and those into vector paths that can be measured or
 * painted. shape() lets HarfBuzz place the glyphs, or FreeType alone for a font that is not SFNT,
 * and scales the result from font units to points. The outline methods later load each glyph by
 * its id from the same font, with the same scale. Measuring and painting both read glyphOutline(),
 * which serves the kept paths once keepOutlines() has filled them.
 */
#include "platform/graphics/GlyphLine.h"

#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <memory>

#include "platform/graphics/FreeTypeFaces.h"
#include "platform/graphics/GraphicsContext.h"

#include FT_ADVANCES_H
#include FT_OUTLINE_H

namespace plat::graphics {

namespace {

struct HbBufferDeleter {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
struct HbFontDeleter {
  void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct HbFaceDeleter {
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};

// Collects a FreeType outline (font units, y up) as a path (points, y down).
struct OutlineSink {
  Path path;
  double unit;
  // With 12 points and 1000 units per em, `unit` is 0.012, so the font point (500, 700) maps to
  // (6, -8.4).
  Point map(const FT_Vector* v) const { return {v->x * unit, -v->y * unit}; }

  // `user` is the pointer handed to FT_Outline_Decompose(). The callbacks return 0 because any
  // other value makes FreeType stop the walk.
  static OutlineSink* of(void* user) { return static_cast<OutlineSink*>(user); }
  static int moveTo(const FT_Vector* to, void* user) {
    auto* sink = of(user);
    // FreeType announces the start of a contour but not its end, so the one before is closed here
    // and the last one in loadOutline().
    if (sink->path.currentPoint()) sink->path.closeSubpath();
    sink->path.moveTo(sink->map(to));
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    of(user)->path.lineTo(of(user)->map(to));
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    of(user)->path.quadCurveTo(of(user)->map(control), of(user)->map(to));
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    of(user)->path.curveTo(of(user)->map(c1), of(user)->map(c2), of(user)->map(to));
    return 0;
  }
};

// A font without OpenType tables (Type 1 and the like) has no character
// map HarfBuzz can read, which would give every character the empty glyph
// 0: FreeType maps each character and gives its advance (font units),
// kerning pairs included where the font has them, with no further shaping.
void placeWithFreeType(FT_Face face, hb_buffer_t& buffer) {
  unsigned count = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(&buffer, &count);
  hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(&buffer, &count);
  FT_UInt previous = 0;
  for (unsigned i = 0; i < count; ++i) {
    // Before shaping, `codepoint` holds the Unicode character. It is overwritten below with the
    // glyph index, its meaning after hb_shape(), so that shape() reads both kinds of result alike.
    const FT_UInt glyph = FT_Get_Char_Index(face, infos[i].codepoint);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
    FT_Vector kerning{};
    // The pair is known only once its second glyph is read, so the kerning goes onto the advance
    // of the glyph before: 600 with a kerning of -40 becomes 560. After glyph 0, the missing
    // glyph, no pair is looked up.
    if (previous != 0 && FT_HAS_KERNING(face) &&
        FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kerning) == 0 && i > 0)
      positions[i - 1].x_advance += static_cast<hb_position_t>(kerning.x);
    infos[i].codepoint = glyph;
    positions[i] = {};
    positions[i].x_advance = static_cast<hb_position_t>(advance);
    previous = glyph;
  }
}

}  // namespace

// A font that cannot be loaded or an empty text gives a line with no glyphs and width 0.
GlyphLine GlyphLine::shape(const Font& font, std::string_view utf8, double kern) {
  GlyphLine line(font);
  FT_Face face = freetype::faceFor(font.face().file, font.face().index);
  if (!face || utf8.empty()) return line;
  const double unit = font.pointSize() / font.unitsPerEm();
  std::unique_ptr<hb_face_t, HbFaceDeleter> hbFace(hb_ft_face_create_referenced(face));
  std::unique_ptr<hb_font_t, HbFontDeleter> hbFont(hb_font_create(hbFace.get()));
  const int upem = static_cast<int>(font.unitsPerEm());
  // A scale of one em keeps HarfBuzz's positions in font units, which placeWithFreeType() writes
  // too, so `unit` converts both.
  hb_font_set_scale(hbFont.get(), upem, upem);
  std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer(hb_buffer_create());
  hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), 0,
                     static_cast<int>(utf8.size()));
  // hb_shape() needs a direction; this sets it, with script and language, from the text and the
  // locale.
  hb_buffer_guess_segment_properties(buffer.get());
  if (FT_IS_SFNT(face)) {
    hb_shape(hbFont.get(), buffer.get(), nullptr, 0);
  } else {
    placeWithFreeType(face, *buffer);
  }

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  double penX = 0;
  for (unsigned i = 0; i < count; ++i) {
    // The kern goes after the last glyph of each character cluster.
    const bool endsCluster = i + 1 == count || infos[i + 1].cluster != infos[i].cluster;
    Glyph glyph;
    glyph.id = infos[i].codepoint;
    glyph.cluster = infos[i].cluster;
    // Offsets shift this glyph alone and leave the pen where it was. HarfBuzz counts y upwards,
    // hence the minus sign.
    glyph.position = {penX + positions[i].x_offset * unit, -positions[i].y_offset * unit};
    // The kern is already in points and so is added after scaling. With a kern of 2, a cluster of
    // two glyphs advancing 6 and 0 ends up with 6 and 2.
    glyph.advance = positions[i].x_advance * unit + (endsCluster ? kern : 0);
    penX += glyph.advance;
    line.glyphs_.push_back(glyph);
  }
  line.width_ = penX;
  return line;
}

// A second call does nothing. The paths are stored in glyph order, since glyphOutline() looks them
// up by the same index.
void GlyphLine::keepOutlines() {
  if (!keptOutlines_.empty()) return;
  keptOutlines_.reserve(glyphs_.size());
  for (size_t i = 0; i < glyphs_.size(); ++i) keptOutlines_.push_back(loadOutline(i));
}

// An index past the end gives an empty path, and the check covers both the kept paths and the
// fresh load, which does no check of its own.
Path GlyphLine::glyphOutline(size_t index) const {
  if (index >= glyphs_.size()) return {};
  if (!keptOutlines_.empty()) return keptOutlines_[index];
  return loadOutline(index);
}

// Expects an index within glyphs_. A glyph that fails to load or has no vector outline yields an
// empty path, so it adds no ink but keeps its advance.
Path GlyphLine::loadOutline(size_t index) const {
  FT_Face face = freetype::faceFor(font_.face().file, font_.face().index);
  if (!face ||
      FT_Load_Glyph(face, glyphs_[index].id, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) !=
          0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return {};
  OutlineSink sink{{}, font_.pointSize() / font_.unitsPerEm()};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &OutlineSink::moveTo;
  funcs.line_to = &OutlineSink::lineTo;
  funcs.conic_to = &OutlineSink::conicTo;
  funcs.cubic_to = &OutlineSink::cubicTo;
  // A walk that fails midway drops the contours collected so far.
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) return {};
  if (sink.path.currentPoint()) sink.path.closeSubpath();
  return sink.path;
}

Path GlyphLine::outline() const {
  Path path;
  for (size_t i = 0; i < glyphs_.size(); ++i)
    path.append(glyphOutline(i), AffineTransform::translation(glyphs_[i].position.x, glyphs_[i].position.y));
  return path;
}

Rect GlyphLine::imageBounds() const {
  // Starts as the zero rectangle, which united() ignores, so the line's origin is not pulled into
  // the bounds. Glyphs without ink, such as spaces, are skipped.
  Rect bounds;
  for (size_t i = 0; i < glyphs_.size(); ++i) {
    const Path glyph = glyphOutline(i);
    if (glyph.isEmpty()) continue;
    const Rect box = glyph.boundingBox();
    bounds = bounds.united(
        {box.x() + glyphs_[i].position.x, box.y() + glyphs_[i].position.y, box.width(), box.height()});
  }
  return bounds;
}

Rect GlyphLine::imageBoundsYUp() const {
  const Rect r = imageBounds();
  // Ink with y = -8 and height 10 reaches from 8 above the baseline to 2 below it, which gives y =
  // -2 here.
  return {r.x(), -(r.y() + r.height()), r.width(), r.height()};
}

void GlyphLine::paintPath(GraphicsContext& context, const Path& path, const TextPaint& paint) const {
  // Keeps the colours, pattern and line width set below from reaching the caller's state.
  GraphicsContext::StateSaver saver(context);
  if (paint.strokeWidth <= 0) {
    if (paint.fillPattern)
      context.setFillPattern(*paint.fillPattern, paint.patternPhase);
    else
      context.setFillColor(paint.fillColor);
    context.fill(path);
  }
  if (paint.strokeWidth != 0) {
    context.setStrokeColor(paint.strokeColor);
    // The sign has only chosen whether to fill first: -3 at 20 points fills, then strokes 0.6 wide
    // over the fill.
    context.setLineWidth(std::abs(paint.strokeWidth) / 100 * font_.pointSize());
    context.stroke(path);
  }
}

void GlyphLine::draw(GraphicsContext& context, Point baselineOrigin, const TextPaint& paint) const {
  paintPath(context, outline().transformed(AffineTransform::translation(baselineOrigin.x, baselineOrigin.y)),
            paint);
}

void GlyphLine::drawGlyph(GraphicsContext& context, size_t index, Point origin, double angle,
                          const TextPaint& paint) const {
  if (index >= glyphs_.size()) return;
  GraphicsContext::StateSaver saver(context);
  // Moving before turning makes the glyph rotate about `origin`; in the other order `origin`
  // itself would swing around the zero point of user space.
  context.translateBy(origin.x, origin.y);
  context.rotateBy(angle);
  paintPath(context, glyphOutline(index), paint);
}

}  // namespace plat::graphics
