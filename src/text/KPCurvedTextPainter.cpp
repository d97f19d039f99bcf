/*
 * Shapes the first line of a text into glyphs, then either measures it or draws each glyph at the
 * point and angle the caller's two rules return. Both paths shape the line anew, so nothing is
 * kept between calls.
 */
#include "text/KPCurvedTextPainter.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLines.h"

plat::graphics::GlyphLine KPCurvedTextPainter::firstLine(const Line& line) {
  const auto lines = plat::graphics::splitLines(line.text);
  return plat::graphics::GlyphLine::shape(line.font, lines.empty() ? std::string_view() : lines.front(),
                                          line.kern);
}

plat::Size KPCurvedTextPainter::getTextSize(const Line& line) const {
  const auto glyphs = firstLine(line);
  const auto& placed = glyphs.glyphs();
  const double width = placed.empty() ? 0 : placed.back().position.x - placed.front().position.x;
  return {width, line.font.lineHeight()};
}

void KPCurvedTextPainter::drawTextOnContextLocationBlockAngleBlock(const Line& line,
                                                                   plat::graphics::GraphicsContext& context,
                                                                   const LocationBlock& location,
                                                                   const AngleBlock& angle) const {
  const auto glyphs = firstLine(line);
  for (size_t index = 0; index < glyphs.glyphs().size(); ++index) {
    plat::graphics::GraphicsContext::StateSaver saver(context);
    // With a factor of 0.5, a glyph 30 units along the line is passed to both rules as 15. The
    // saver above undoes each glyph's placement before the next, so the turns don't add up.
    const float parameter = static_cast<float>(glyphs.glyphs()[index].position.x * distanceToTFactor_);
    glyphs.drawGlyph(context, index, location(parameter), angle(parameter), line.paint);
  }
}
