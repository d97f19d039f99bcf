/*
 * Draws and hit-tests ellipses and rectangles given by a centre, signed extents and a turn.
 * Committed records and the live shape each fill a Box, and both go through
 * drawOnContextScaleP1P2, which turns the context about the box's middle, so the corners are
 * passed unturned. Type and symmetry flag together stand for the tool ID. The hit test works from
 * the record and the live zoom, and turns the touched point back rather than the shape.
 */
#include "shapes/KPShapeRectPainter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "shapes/KPShapeData.h"

using plat::Point;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

namespace {

// A fraction of the bitmap's larger side, so the reach of a touch grows with the bitmap.
constexpr double kToleranceOfSide = 0.04;
constexpr float kHandleRadius = 9;
constexpr double kDiscWhite = 0.9;

}  // namespace

// The size and the flag follow the symmetric argument without a check against the tool ID, so the
// caller must pass a matching pair. Colours, opacity and shadow are not set here.
std::shared_ptr<KPShapeData> KPShapeRectPainter::getDefaultParamsToolIDIsSymmetric(int32_t toolID,
                                                                                   bool symmetric) {
  auto data = std::make_shared<KPShapeData>();
  data->setShapeToolID(toolID);
  data->setSize(symmetric ? plat::Size{0.7, 0.7} : plat::Size{0.8, 0.6});
  data->setCenter({0.5, 0.5});
  data->setScale(1);
  data->setStrokeWidth(1);
  data->setZoom(1);
  data->setAngle(0);
  data->setSymmetry(symmetric);
  data->setFill(false);
  return data;
}

void KPShapeRectPainter::setToolID(int32_t toolID) {
  // ID 5 gives index 2, so type 1 with symmetry; ID 6 gives index 3, type 1 without. An ID outside
  // the range takes the nearer end.
  const int32_t index = std::clamp(toolID, kFirstToolID, kLastToolID) - kFirstToolID;
  type_ = index / 2;
  // The base setter is named explicitly because the override here would resize the box.
  KPShapePainter::setSymmetry(index % 2 == 0);
}

int32_t KPShapeRectPainter::toolID() const {
  // The inverse of setToolID: type 1 without symmetry gives 3 + 2 + 1 = 6.
  return kFirstToolID + 2 * type_ + (symmetry() ? 0 : 1);
}

bool KPShapeRectPainter::turnsByRotation() const {
  return shapeCreated() && (type_ == 1 || !symmetry());
}

void KPShapeRectPainter::setSymmetry(bool value) {
  if (value != symmetry()) {
    // The sides are measured in view points, because equal layer fractions are not equal lengths
    // on screen unless the layer's image is square.
    const Point c3 = getViewPointAtRotated(kTopLeft, true);
    const Point c4 = getViewPointAtRotated(kTopRight, true);
    const Point c5 = getViewPointAtRotated(kBottomRight, true);
    const double m =
        std::max(oZUtility::distanceOfPointFromPoint(c3, c4), oZUtility::distanceOfPointFromPoint(c4, c5));
    const Units u = layerUnits();
    // Each extent is divided by the unit of its own side to get back to layer fractions: sides of
    // 200 and 120 view points both become 200.
    setSize({m / u.top, m / u.side});
    redisplay();
  }
  // Set last, since the comparison above needs the old flag.
  KPShapePainter::setSymmetry(value);
}

// ---- hit test

bool KPShapeRectPainter::isPointOnShapeWithShapeDataOfContext(
    Point point, const KPShapeData& data, const plat::graphics::BitmapContext& context) const {
  const double w = context.width();
  const double h = context.height();
  const double zoom = liveZoom();
  if (!(zoom > 0)) {
    plat::logWarning("A box shape is hit-tested without the canvas zoom; nothing is hit");
    return false;
  }
  // The larger of the side's fraction and half the stroke, shrunk as the canvas is zoomed in: a
  // 1000 × 800 bitmap with a stroke of 10 at scale 1 and zoom 2 gives max(40, 5) / 2 = 20 pixels.
  const double t = std::max(kToleranceOfSide * std::max(w, h), data.scale() * data.strokeWidth() / 2) / zoom;
  const Point c = layerPointToImagePoint(data.center(), {w, h});
  // Turning the point by the opposite angle lets the tests below treat the box as upright.
  const Point p = oZUtility::rotatePointWithMidPointWithAngle(layerPointToImagePoint(point, {w, h}), c,
                                                              static_cast<float>(-data.angle()));
  // The extents may be negative after a corner was dragged across, but the half sides must not be.
  const double rx = std::abs(data.size().width) * w / 2;
  const double ry = std::abs(data.size().height) * h / 2;
  const double dx = p.x - c.x;
  const double dy = p.y - c.y;
  const bool rectangle = data.shapeToolID() >= 5;
  if (rectangle && data.fill()) return std::abs(dx) < rx - t && std::abs(dy) < ry - t;
  if (rectangle) {
    const Point a{c.x - rx, c.y - ry}, b{c.x + rx, c.y - ry}, d{c.x + rx, c.y + ry}, e{c.x - rx, c.y + ry};
    const std::pair<Point, Point> sides[] = {{a, b}, {b, d}, {d, e}, {e, a}};
    for (const auto& [from, to] : sides)
      if (oZUtility::distanceOfPointFromLineSegmentAB(p, from, to) < t) return true;
    return false;
  }
  // The squared distance from the centre measured in the two radii: 1 on the ellipse, less inside
  // it.
  const auto inside = [dx, dy](double ax, double ay) { return dx * dx / (ax * ax) + dy * dy / (ay * ay); };
  if (data.fill()) return inside(rx, ry) <= 1;
  // A band narrower than the outline's tolerance has no inner edge.
  if (rx <= t || ry <= t) return inside(rx + t, ry + t) <= 1;
  // A ring around the outline: with radii 100 and 50 and t = 20, a point 110 to the right gives
  // 0.84 on the outer ellipse and 1.89 on the inner one, so it hits.
  return inside(rx + t, ry + t) <= 1 && inside(rx - t, ry - t) > 1;
}

// ---- drawing

void KPShapeRectPainter::drawOnContextOfSizeWithShapeData(GraphicsContext& context, plat::Size size,
                                                          const KPShapeData& data) {
  const Point c = layerPointToImagePoint(data.center(), size);
  const double hw = data.size().width * size.width / 2;
  const double hh = data.size().height * size.height / 2;
  // A temporary painter carries the record's type into the shared drawing, so the shape under edit
  // in this painter neither affects the result nor changes.
  KPShapeRectPainter painter;
  painter.setToolID(data.shapeToolID());
  painter.drawOnContextScaleP1P2(context,
                                 {.scale = data.scale(),
                                  .p1 = {c.x - hw, c.y - hh},
                                  .p2 = {c.x + hw, c.y + hh},
                                  .color = data.strokeColor().withAlpha(data.opacity()),
                                  .width = data.strokeWidth(),
                                  .angle = data.angle(),
                                  .shadow = shadowOfRecord(data),
                                  .fill = data.fill(),
                                  .zoom = data.originalZoom() > 0 ? data.originalZoom() : data.zoom(),
                                  .onBuffer = true,
                                  .bitmapSize = size});
}

void KPShapeRectPainter::drawOnContextBlendInfoScale(GraphicsContext& context, const oZBlendInfo&,
                                                     float scale) {
  if (!shapeCreated() && !shapeFloating()) return;
  const LiveBox box = liveBox();
  // The layer's own turn is added to the shape's, because the live box is drawn in the view and
  // not in the layer's image.
  drawOnContextScaleP1P2(context, {.scale = scale,
                                   .p1 = box.p1,
                                   .p2 = box.p2,
                                   .color = strokeColor().withAlpha(opacity()),
                                   .width = strokeWidth(),
                                   .angle = angle() + getCurrentBlendInfo().angle,
                                   .shadow = liveShadow(),
                                   .fill = fill(),
                                   .zoom = liveZoom(),
                                   .onBuffer = false,
                                   .bitmapSize = {}});
}

void KPShapeRectPainter::drawOnContextScaleP1P2(GraphicsContext& context, const Box& box) const {
  GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(box.color);
  context.setFillColor(box.color);
  // Only live drawing multiplies by the zoom: width 2 at scale 3 is 6 on a bitmap, and 9 in the
  // view at zoom 1.5.
  context.setLineWidth(box.onBuffer ? box.scale * box.width : box.scale * box.width * box.zoom);
  context.setLineCap(plat::graphics::LineCap::Round);
  const Point m{(box.p1.x + box.p2.x) / 2, (box.p1.y + box.p2.y) / 2};
  // Moves the middle to the origin, turns, and moves back, so the box turns in place. The handles
  // below are drawn under the same turn and stay on its corners.
  context.translateBy(m.x, m.y);
  context.rotateBy(box.angle);
  context.translateBy(-m.x, -m.y);
  if (box.onBuffer)
    setShadowOnBitmap(context, box.shadow, box.bitmapSize);
  else
    setShadowLive(context, box.shadow);
  // Extents of either sign become a rectangle with positive sides; the handles still use p1 and p2
  // as given.
  const plat::Rect rect =
      plat::Rect{box.p1.x, box.p1.y, box.p2.x - box.p1.x, box.p2.y - box.p1.y}.standardized();
  const Path outline = type_ == 1 ? Path::rect(rect) : Path::ellipseInRect(rect);
  if (box.fill)
    context.fill(outline);
  else
    context.stroke(outline);
  if (box.onBuffer) return;
  // Without this the handles would cast the shape's shadow.
  context.clearShadow();
  const auto handle = [&context](Point at, const char* image) {
    drawCircleOnContextAtPointOfRadiusWithZoomScale(context, at, kHandleRadius, 1);
    drawBitmapOnContaxtAtPointOfRadiusWithAngle(tintedHandleImage(image), context, at, kHandleRadius, 0);
  };
  handle(box.p1, "transformSizeIndicator2");
  handle({box.p2.x, box.p1.y}, "transformSizeIndicator1");
  handle(box.p2, "transformSizeIndicator2");
  handle({box.p1.x, box.p2.y}, "transformSizeIndicator1");
  // Halfway between the p1 edge and the middle: edges at 100 and 200 put it at 125.
  handle({m.x, (box.p1.y + m.y) / 2}, "fillIndicator");
}

void KPShapeRectPainter::drawCircleOnContextAtPointOfRadiusWithZoomScale(GraphicsContext& context,
                                                                         Point point, float radius,
                                                                         double zoomScale) {
  context.setLineWidth(zoomScale);
  // The fill colour stays changed on return; the caller's state saver restores it.
  context.setFillColor(plat::graphics::Color{kDiscWhite, kDiscWhite, kDiscWhite, 1});
  context.fillEllipseInRect({point.x - radius, point.y - radius, 2.0 * radius, 2.0 * radius});
  context.setBlendMode(plat::graphics::BlendMode::Normal);
}
