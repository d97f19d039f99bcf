/*
 * Draws a ring as a chain of four-cornered segments, each filled with one flat colour. The general
 * routine takes the radii and the colour as functions of the fraction t along the arc; the view's
 * own drawing passes constant radii and the hue function, which converts through the shared HSL
 * code.
 */
#include "adjust/KPColorCircleView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/oZColorFunctions.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

using plat::Point;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;

KPColorCircleView::KPColorCircleView(plat::Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
}

Point KPColorCircleView::pointForTrapezoidWithAngleAndRadiusForCenter(float angle, float radius,
                                                                      Point centre) {
  return {centre.x + double(std::cos(angle) * radius), centre.y + double(std::sin(angle) * radius)};
}

Color KPColorCircleView::hueColor(float t) {
  oZRGBAColor colour{{0, 0, 0, 255}};
  oZHSLToRGB(oZHSLColor{t, 1, 0.5f}, colour);
  return Color::fromBytes(colour.color[0], colour.color[1], colour.color[2]);
}

void KPColorCircleView::drawGradientInContext(GraphicsContext& context, float a0, float a1,
                                              const RadiusOf& inner, const RadiusOf& outer,
                                              const ColorOf& colorOf, int32_t n, Point centre, float scale) {
  GraphicsContext::StateSaver saver(context);
  context.setLineWidth(1);
  context.setMiterLimit(0);
  // The first edge, at t = 0. From here on each segment starts from the edge where the one before
  // ended, so the corners meet exactly and each edge is computed once. With n = 0 nothing is
  // drawn.
  Point pIn = pointForTrapezoidWithAngleAndRadiusForCenter(a0, inner(0), centre);
  Point pOut = pointForTrapezoidWithAngleAndRadiusForCenter(a0, outer(0), centre);
  for (int32_t i = 0; i < n; ++i) {
    const float t = float(i) / float(n);
    const float next = t + 1.0f / float(n);
    // The angle of the segment's far edge, while its colour is taken at the near one. For a full
    // turn in 256 segments, i = 64 has t = 0.25, runs from 90 to about 91.4 degrees and gets hue
    // 0.25.
    const float a = a0 + (a1 - a0) * t + (a1 - a0) / float(n);
    const Point qIn = pointForTrapezoidWithAngleAndRadiusForCenter(a, inner(next), centre);
    const Point qOut = pointForTrapezoidWithAngleAndRadiusForCenter(a, outer(next), centre);
    // The mean of the four corners. A scale of 1 leaves the corners in place; a smaller one
    // shrinks each segment towards this point and opens gaps between neighbours.
    const Point mid{(pIn.x + qIn.x + qOut.x + pOut.x) / 4, (pIn.y + qIn.y + qOut.y + pOut.y) / 4};
    const auto scaled = [&](Point p) {
      return Point{mid.x + (p.x - mid.x) * double(scale), mid.y + (p.y - mid.y) * double(scale)};
    };
    plat::graphics::Path segment;
    segment.moveTo(scaled(pIn));
    segment.lineTo(scaled(qIn));
    segment.lineTo(scaled(qOut));
    segment.lineTo(scaled(pOut));
    segment.closeSubpath();
    const Color colour = colorOf(t);
    context.setFillColor(colour);
    context.setStrokeColor(colour);
    context.fill(segment);
    // The outline in the fill's colour covers the thin seams that antialiasing would leave between
    // neighbouring segments.
    context.stroke(segment);
    pIn = qIn;
    pOut = qOut;
  }
}

void KPColorCircleView::draw(GraphicsContext& context) {
  const plat::Rect b = bounds();
  const double m = std::min(b.size.width, b.size.height);
  const float radius = float(m / 2);
  // In bounds of 200 x 100 the radius is 50 and the ring runs from 25 to 50 about a centre 50
  // right of and below the origin.
  drawGradientInContext(
      context, 0, 2 * std::numbers::pi_v<float>, [radius](float) { return radius / 2; },
      [radius](float) { return radius; }, hueColor, kSegments, {b.origin.x + m / 2, b.origin.y + m / 2}, 1);
}
