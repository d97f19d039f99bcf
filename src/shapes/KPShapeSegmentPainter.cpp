/*
 * Edits, hit-tests and draws shapes defined by a start and an end point. The ends are stored in
 * layer points; gestures and touches convert them to view points, change them there and convert
 * them back. Committed records and the live shape each fill a Stroke, and both are drawn by
 * drawOnContextScaleP1P2, which adds the end handles only when live. Gestures act on whatever
 * gesturePoints lists, while touches act on one handle at a time.
 */
#include "shapes/KPShapeSegmentPainter.h"

#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "shapes/KPShapeData.h"

namespace ui = plat::ui;
using plat::Point;

namespace {

// The reach of a touch at scale 1 and zoom 1, in pixels of the bitmap.
constexpr float kHitDistance = 20.0f;

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

}  // namespace

// ---- records

std::shared_ptr<KPShapeData> KPShapeSegmentPainter::getCurrentShapeData() const {
  // The base supplies the ID and the style; only the ends are added here.
  auto data = getBasicCurrentParamsForToolID(toolID());
  data->setPoint1(startPoint_);
  data->setPoint2(endPoint_);
  return data;
}

void KPShapeSegmentPainter::updateShapeData(const KPShapeData& data) {
  KPShapePainter::updateShapeData(data);
  startPoint_ = data.point1();
  endPoint_ = data.point2();
}

// ---- gestures

void KPShapeSegmentPainter::moveShapeInView(Point delta) {
  for (Point* end : gesturePoints()) {
    // The delta is in view points, so each point makes the round trip through the view; adding it
    // to layer fractions directly would move the shape by the wrong amount.
    const Point view = viewPointOfLayerPoint(*end);
    *end = layerPointOfViewPoint({view.x + delta.x, view.y + delta.y});
  }
}

void KPShapeSegmentPainter::scaleShapeInView(double factor) {
  transformEndsAboutMidpoint(static_cast<float>(factor), 0);
}

void KPShapeSegmentPainter::turnShapeInView(double angle) {
  transformEndsAboutMidpoint(1, static_cast<float>(angle));
}

// Does one thing per call: a non-zero angle turns and ignores the scale, otherwise the points are
// scaled. A turn by 0 therefore becomes a scaling by 1.
void KPShapeSegmentPainter::transformEndsAboutMidpoint(float scale, float angle) {
  const Point start = viewPointOfLayerPoint(startPoint_);
  const Point end = viewPointOfLayerPoint(endPoint_);
  // Taken before any point is written, so the points share one fixed centre. Ends at x = 100 and
  // 300 have their middle at 200, and a factor of 1.5 takes them to 50 and 350.
  const Point middle = midpoint(start, end);
  const auto transformed = [&](Point p) {
    if (angle != 0) return oZUtility::rotatePointWithMidPointWithAngle(p, middle, angle);
    return oZUtility::scalePointFromPointWithScale(p, middle, scale);
  };
  for (Point* point : gesturePoints())
    *point = layerPointOfViewPoint(transformed(viewPointOfLayerPoint(*point)));
}

// Pointers to the members themselves, through which the gestures write. They must not outlive the
// painter.
std::vector<Point*> KPShapeSegmentPainter::gesturePoints() {
  return {&startPoint_, &endPoint_};
}

// ---- touches

int KPShapeSegmentPainter::handleAtViewPoint(Point point) const {
  // The start is tested first, so it wins when the ends are so close that both are in reach.
  if (isPointNearPoint2(point, viewPointOfLayerPoint(startPoint_))) return kStartHandle;
  if (isPointNearPoint2(point, viewPointOfLayerPoint(endPoint_))) return kEndHandle;
  return kNoHandle;
}

void KPShapeSegmentPainter::moveHandleTo(int handle, Point layerPoint) {
  // Any other handle number leaves both ends as they are.
  if (handle == kStartHandle) startPoint_ = layerPoint;
  if (handle == kEndHandle) endPoint_ = layerPoint;
}

// Sets only the start and returns the end handle, the one left to be dragged. Until that handle is
// moved, the end keeps its earlier value.
int KPShapeSegmentPainter::startShapeAtViewPoint(Point point) {
  startPoint_ = layerPointOfViewPoint(point);
  takeStyleFromStore(false);
  return kEndHandle;
}

void KPShapeSegmentPainter::dragHandle(int handle, const ui::TouchList& touches) {
  moveHandleTo(handle, layerPointOfViewPoint(touchPoint(touches)));
}

void KPShapeSegmentPainter::liftFromShape(const ui::TouchList& touches) {
  // A handle drag is reported as a change and the shape stays under edit, wherever the finger was
  // lifted.
  if (moveCount() > 0 && currentControlPoint() != kNoHandle) {
    tellTransformed();
    return;
  }
  const Point p = touchPoint(touches);
  // Otherwise a lift near either end keeps the shape held. Only the ends count: a lift on the
  // shaft, out of reach of both, accepts the shape.
  if (isPointNearPoint2(p, viewPointOfLayerPoint(startPoint_)) ||
      isPointNearPoint2(p, viewPointOfLayerPoint(endPoint_)))
    return;
  acceptShape();
}

// ---- hit test

bool KPShapeSegmentPainter::isPointOnShapeWithShapeDataOfContext(
    Point point, const KPShapeData& data, const plat::graphics::BitmapContext& context) const {
  const plat::Size size{double(context.width()), double(context.height())};
  const double zoom = liveZoom();
  // liveZoom gives 0 without the canvas geometry, and the threshold below divides by it.
  if (zoom <= 0) {
    plat::logWarning("A shape is hit-tested without the canvas zoom; nothing is hit");
    return false;
  }
  // Dividing by the zoom makes the reach finer as the canvas is enlarged: scale 1 at zoom 4 gives
  // 5 pixels. The stroke width plays no part.
  const auto threshold = static_cast<float>(kHitDistance * data.scale() / zoom);
  return oZUtility::isPointNearLineP1AndP2ThresholdIntersectingPoint(
      layerPointToImagePoint(point, size), layerPointToImagePoint(data.point1(), size),
      layerPointToImagePoint(data.point2(), size), threshold, nullptr);
}

// ---- drawing

KPShapeSegmentPainter::Stroke KPShapeSegmentPainter::strokeOfRecord(plat::Size size,
                                                                    const KPShapeData& data) const {
  // An original zoom of 0 means that none was recorded, and the record's own zoom is taken
  // instead.
  return {.scale = data.scale(),
          .p1 = layerPointToImagePoint(data.point1(), size),
          .p2 = layerPointToImagePoint(data.point2(), size),
          .color = data.strokeColor().withAlpha(data.opacity()),
          .width = data.strokeWidth(),
          .shadow = shadowOfRecord(data),
          .zoom = data.originalZoom() > 0 ? data.originalZoom() : data.zoom(),
          .onBuffer = true,
          .bitmapSize = size};
}

void KPShapeSegmentPainter::drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext& context,
                                                             plat::Size size, const KPShapeData& data) {
  drawOnContextScaleP1P2(context, strokeOfRecord(size, data));
}

void KPShapeSegmentPainter::drawOnContextBlendInfoScale(plat::graphics::GraphicsContext& context,
                                                        const oZBlendInfo&, float scale) {
  // Before a shape is created or floating, the stored ends may be left from earlier use, so
  // nothing is drawn.
  if (!shapeCreated() && !shapeFloating()) return;
  drawOnContextScaleP1P2(context, {.scale = scale,
                                   .p1 = viewPointOfLayerPoint(startPoint_),
                                   .p2 = viewPointOfLayerPoint(endPoint_),
                                   .color = strokeColor().withAlpha(opacity()),
                                   .width = strokeWidth(),
                                   .shadow = liveShadow(),
                                   .zoom = liveZoom(),
                                   .onBuffer = false,
                                   .bitmapSize = {}});
}

void KPShapeSegmentPainter::drawOnContextScaleP1P2(plat::graphics::GraphicsContext& context,
                                                   const Stroke& stroke) const {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(stroke.color);
  // On a bitmap the zoom is left out: width 4 at scale 2 is 8 there, but 16 in the view at zoom 2.
  context.setLineWidth(stroke.onBuffer ? stroke.scale * stroke.width
                                       : stroke.scale * stroke.width * stroke.zoom);
  if (stroke.onBuffer)
    setShadowOnBitmap(context, stroke.shadow, stroke.bitmapSize);
  else
    setShadowLive(context, stroke.shadow);
  context.setLineCap(plat::graphics::LineCap::Round);
  // Shaft and head go into one path and one stroke, so the shadow set above applies to them as a
  // single figure.
  plat::graphics::Path path;
  addShaft(path, stroke);
  addHead(path, stroke);
  context.stroke(path);
  // The handles belong to editing and must not end up in a committed bitmap.
  if (stroke.onBuffer) return;
  // Cleared after the stroke and before the handles, which are drawn over the shape without its
  // shadow.
  context.clearShadow();
  drawControlLayerPointOnContextAtScale(context, stroke.p1, static_cast<float>(stroke.scale));
  drawControlLayerPointOnContextAtScale(context, stroke.p2, static_cast<float>(stroke.scale));
  if (stroke.curveHandle)
    drawControlLayerPointOnContextAtScale(context, *stroke.curveHandle, static_cast<float>(stroke.scale));
}

// Leaves the path's current point at p2, which is where addHead takes over.
void KPShapeSegmentPainter::addShaft(plat::graphics::Path& path, const Stroke& stroke) const {
  path.moveTo(stroke.p1);
  path.lineTo(stroke.p2);
}
