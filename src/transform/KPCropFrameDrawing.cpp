/*
 * Paints one crop frame back to front: covers, thirds grid, outline, corner marks, then the label
 * on top. Small helpers build the paths, and draw strokes each of them twice through strokeTwice.
 * No state is kept between calls; everything comes from the Frame and the zoom, which is a divisor
 * and must not be zero.
 */
#include "transform/KPCropFrameDrawing.h"

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

namespace {

constexpr double kCornerArm = 18;
constexpr double kLabelFontSize = 16;
constexpr double kCoverAlpha = 0.4;

// A dark wide line under a light narrow one, visible on any photo.
void strokeTwice(GraphicsContext& context, const Path& path, Color dark, Color light, double darkWidth,
                 double lightWidth) {
  // The dark stroke has to go first, or it would hide the light one. Widths 2 and 1 leave a dark
  // rim of half a unit on each side.
  context.setStrokeColor(dark);
  context.setLineWidth(darkWidth);
  context.stroke(path);
  context.setStrokeColor(light);
  context.setLineWidth(lightWidth);
  context.stroke(path);
}

Path thirdsOf(const Rect& r) {
  Path grid;
  for (double third : {1.0 / 3, 2.0 / 3}) {
    // A crop starting at x 30 and 300 wide gets its vertical lines at 130 and 230.
    const auto y = static_cast<float>(r.y() + r.height() * third);
    const auto x = static_cast<float>(r.x() + r.width() * third);
    grid.moveTo({r.x(), y});
    grid.lineTo({r.maxX(), y});
    grid.moveTo({x, r.y()});
    grid.lineTo({x, r.maxY()});
  }
  return grid;
}

Path cornersOf(const Rect& r) {
  Path corners;
  // The signs dx and dy point into the crop. At the top right they are -1 and 1, so the mark runs
  // from 18 left of the corner, through it, to 18 below.
  const auto corner = [&](Point at, double dx, double dy) {
    corners.moveTo({at.x + dx * kCornerArm, at.y});
    corners.lineTo(at);
    corners.lineTo({at.x, at.y + dy * kCornerArm});
  };
  corner({r.minX(), r.minY()}, 1, 1);
  corner({r.maxX(), r.minY()}, -1, 1);
  corner({r.minX(), r.maxY()}, 1, -1);
  corner({r.maxX(), r.maxY()}, -1, -1);
  return corners;
}

void drawLabel(GraphicsContext& context, const std::string& text, const Rect& r, float zoom) {
  plat::graphics::TextAttributes measured;
  measured.font = plat::graphics::Font::namedOrSystem("Verdana", kLabelFontSize);
  const Size size = plat::graphics::TextLayout::measure(plat::graphics::AttributedString(text, measured));
  plat::graphics::TextAttributes drawn = measured;
  drawn.font = plat::graphics::Font::namedOrSystem("Verdana", kLabelFontSize / zoom);
  drawn.foregroundColor = Color::white();
  // The dark shadow keeps white text readable over bright parts of the photo.
  drawn.shadow = plat::graphics::TextShadow{{1, 1}, 1, Color::black(0.6)};
  plat::graphics::TextLayout::drawAtPoint(plat::graphics::AttributedString(text, drawn), context,
                                          {r.midX() - size.width / 2, r.midY() - size.height / 2});
}

}  // namespace

void KPCropFrameDrawing::draw(GraphicsContext& context, const Frame& frame, float zoom) {
  GraphicsContext::StateSaver saver(context);
  context.setFillColor(Color::black(kCoverAlpha));
  for (const Rect& cover : frame.covers) context.fillRect(cover);
  const Rect& r = frame.crop;
  strokeTwice(context, thirdsOf(r), Color::black(0.2), Color::white(0.5), 2 / zoom, 1 / zoom);
  Path outline = Path::rect(r);
  // Joined to the crop's path, so both rectangles get the same colours and widths in one pass.
  if (frame.outerOutline) outline.addRect(*frame.outerOutline);
  strokeTwice(context, outline, Color::black(0.5), Color::white(), 2 / zoom, 1 / zoom);
  // Fixed widths, with no division by the zoom as for the lines above.
  strokeTwice(context, cornersOf(r), Color::black(), Color::white(), 4, 3);
  if (frame.label) drawLabel(context, *frame.label, r, zoom);
}
