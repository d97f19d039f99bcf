/*
 * Draws, edits and hit-tests an arrow bent along a circle. The live curve is held as two ends from
 * the base class plus midPoint_, in layer fractions, and the handle travels to and from a record
 * in its centre field. Drawing and hit testing first bring all three points into one space, view
 * or image, and then pass them to getArcDataForPoint1Point2Center. When that gives no arc, shaft,
 * head and hit test each fall back to the straight line, so the three must keep agreeing on this
 * case.
 */
#include "shapes/KPShapeCurvedArrowPainter.h"

#include <cmath>
#include <numbers>

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "shapes/KPShapeArrowPainter.h"

using plat::Point;

namespace {

// Compared with the sine of the angle between the two directions from the ends to the handle. With
// a chord of 1000 and the handle near its middle, the arrow turns straight at about 0.0025 off the
// chord.
constexpr double kCollinear = 0.00001;
// A handle nearer an end than this share of the chord lies on the end.
constexpr double kOnEnd = 0.0001;
// Half-width of the hit band, taken on each side of the circle; kStraightHitUnits is the
// counterpart for an arrow without an arc.
constexpr double kBandUnits = 50;
constexpr double kStraightHitUnits = 20;
// How far a new arrow's handle sits off its chord's midpoint, in layer units.
constexpr double kNewBow = 0.1;
constexpr float kWingAngle = static_cast<float>(std::numbers::pi / 6);

double dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}

// Whole degrees in (0, 360].
int wholeDegrees(double radians) {
  int degrees = static_cast<int>(radians * 180 / std::numbers::pi) % 360;
  if (degrees <= 0) degrees += 360;
  return degrees;
}

// The % operator keeps the sign of its left side, hence the second step: from 350 to 20 degrees is
// -330, which becomes 30.
int modulo360(int degrees) {
  return ((degrees % 360) + 360) % 360;
}

}  // namespace

std::shared_ptr<KPShapeData> KPShapeCurvedArrowPainter::getDefaultParamsToolID(int32_t toolID) {
  auto data = KPShapeArrowPainter::getDefaultParamsToolID(toolID);
  data->setCenter({0.5, 0.4});
  return data;
}

// The centre lies where the perpendicular bisectors of p1-q and p2-q cross. For p1 (0, 0), p2 (2,
// 0) and q (1, 1), k is -1, the centre (1, 0) and the radius 1.
std::optional<KPArc> KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center(Point p1, Point p2, Point q) {
  const double d1 = std::hypot(q.x - p1.x, q.y - p1.y);
  const double d2 = std::hypot(q.x - p2.x, q.y - p2.y);
  // A handle on an end (to rounding) leaves a chord without a direction.
  const double least = kOnEnd * std::hypot(p2.x - p1.x, p2.y - p1.y);
  // Written as negated comparisons so that NaN, and three coincident points where both sides are
  // 0, also end here before the divisions below.
  if (!(d1 > least) || !(d2 > least)) return std::nullopt;
  const Point u1{(q.x - p1.x) / d1, (q.y - p1.y) / d1};
  const Point u2{(q.x - p2.x) / d2, (q.y - p2.y) / d2};
  const double k = u2.x * u1.y - u1.x * u2.y;
  if (!(std::abs(k) >= kCollinear)) return std::nullopt;
  // b1 and b2 place the two bisectors along u1 and u2; the centre solves dot(u1, o) = b1 and
  // dot(u2, o) = b2, with k as the divisor.
  const double b1 = dot(u1, {(p1.x + q.x) / 2, (p1.y + q.y) / 2});
  const double b2 = dot(u2, {(p2.x + q.x) / 2, (p2.y + q.y) / 2});
  KPArc arc;
  arc.center = {(b2 * u1.y - b1 * u2.y) / k, (b1 * u2.x - b2 * u1.x) / k};
  const Point o = arc.center;
  arc.radius = std::sqrt(static_cast<float>((q.x - o.x) * (q.x - o.x) + (q.y - o.y) * (q.y - o.y)));
  const auto angleOf = [o](Point p) {
    return std::atan2(static_cast<float>(p.y - o.y), static_cast<float>(p.x - o.x));
  };
  arc.startAngle = angleOf(p1);
  arc.endAngle = angleOf(p2);
  const double h = angleOf(q);
  const double s = arc.startAngle;
  const double e = arc.endAngle;
  // True when growing angles lead from the start through the handle to the end, including a path
  // that wraps past π. With start π, handle π/2 and end 0 it is false: the angle falls.
  arc.isClockwise = (s < h && h < e) || (e < s && !(e < h && h < s));
  return arc;
}

bool KPShapeCurvedArrowPainter::isPointOnRadiusAScale(Point point, const KPArc& arc, double scale) {
  const double distance = std::hypot(point.x - arc.center.x, point.y - arc.center.y);
  return std::abs(distance - arc.radius) < kBandUnits * scale;
}

bool KPShapeCurvedArrowPainter::isPointInBetweenPointsA(Point point, const KPArc& arc) {
  const int a = wholeDegrees(std::atan2(point.y - arc.center.y, point.x - arc.center.x));
  const int start = wholeDegrees(arc.startAngle);
  const int end = wholeDegrees(arc.endAngle);
  // Both angles are measured onwards from the start, so the wrap at 360 does no harm. With start
  // 350 and end 20 the span is 30: direction 10 has offset 20 and is inside, direction 200 has
  // offset 210 and is outside.
  const int span = modulo360(end - start);
  const int off = modulo360(a - start);
  return span < 180 ? off < span : off > span;
}

bool KPShapeCurvedArrowPainter::isPointOnArcA(Point point, const KPArc& arc) {
  return isPointOnRadiusAScale(point, arc, 1) && isPointInBetweenPointsA(point, arc);
}

// ---- records

std::shared_ptr<KPShapeData> KPShapeCurvedArrowPainter::getCurrentShapeData() const {
  auto data = KPShapeSegmentPainter::getCurrentShapeData();
  data->setCenter(midPoint_);
  return data;
}

void KPShapeCurvedArrowPainter::updateShapeData(const KPShapeData& data) {
  KPShapeSegmentPainter::updateShapeData(data);
  midPoint_ = data.center();
}

// ---- touches and gestures

void KPShapeCurvedArrowPainter::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                      const plat::ui::Event& event) {
  // Read before the base call, since that call can start the shape; afterwards an old arrow and a
  // new one could not be told apart here.
  const bool fresh = !shapeCreated();
  KPShapeSegmentPainter::touchesBeganWithEvent(touches, event);
  if (fresh && newlyCreated()) midPoint_ = startPoint();
}

int KPShapeCurvedArrowPainter::handleAtViewPoint(Point point) const {
  // The base's handles win, so an end stays grabbable while the curve handle lies on it.
  if (const int handle = KPShapeSegmentPainter::handleAtViewPoint(point)) return handle;
  return isPointNearPoint2(point, viewPointOfLayerPoint(midPoint_)) ? kCurveHandle : kNoHandle;
}

void KPShapeCurvedArrowPainter::moveHandleTo(int handle, Point layerPoint) {
  KPShapeSegmentPainter::moveHandleTo(handle, layerPoint);
  if (handle == kCurveHandle) midPoint_ = layerPoint;
  // Runs after the base has moved the end, as the midpoint needs the new value. Start (0.2, 0.6)
  // and end (0.8, 0.6) give the handle (0.4, 0.5). Once the shape is created, dragging an end
  // leaves the handle where it is.
  if (handle == kEndHandle && !shapeCreated()) {
    const Point start = startPoint();
    const Point end = endPoint();
    midPoint_ = {(start.x + end.x) / 2 - kNewBow, (start.y + end.y) / 2 - kNewBow};
  }
}

std::vector<Point*> KPShapeCurvedArrowPainter::gesturePoints() {
  auto points = KPShapeSegmentPainter::gesturePoints();
  // Points at the member itself, so a gesture carries the handle along with the ends; without it
  // the arrow would change its bend.
  points.push_back(&midPoint_);
  return points;
}

// ---- hit test

bool KPShapeCurvedArrowPainter::isPointOnShapeWithShapeDataOfContext(
    Point point, const KPShapeData& data, const plat::graphics::BitmapContext& context) const {
  const plat::Size size{double(context.width()), double(context.height())};
  const double zoom = liveZoom();
  if (!(zoom > 0)) {
    plat::logWarning("A curved arrow is hit-tested without the canvas zoom; nothing is hit");
    return false;
  }
  // Tolerances shrink as the canvas is zoomed in: scale 1 at zoom 2 gives 0.5, so 25 image units
  // around an arc and 10 around a straight line.
  const double t = data.scale() / zoom;
  const Point p = layerPointToImagePoint(point, size);
  const Point p1 = layerPointToImagePoint(data.point1(), size);
  const Point p2 = layerPointToImagePoint(data.point2(), size);
  const Point q = layerPointToImagePoint(data.center(), size);
  // isPointInBetweenPointsA knows just the shorter span, while the arrow may run along the longer
  // one. Asking whether the touch and the handle give the same answer picks the side that is
  // drawn.
  if (const auto arc = getArcDataForPoint1Point2Center(p1, p2, q))
    return isPointOnRadiusAScale(p, *arc, t) &&
           isPointInBetweenPointsA(p, *arc) == isPointInBetweenPointsA(q, *arc);
  return oZUtility::isPointNearLineP1AndP2ThresholdIntersectingPoint(
      p, p1, p2, static_cast<float>(kStraightHitUnits * t), nullptr);
}

// ---- drawing

// The record's centre is the curve's handle.
KPShapeSegmentPainter::Stroke KPShapeCurvedArrowPainter::strokeOfRecord(plat::Size size,
                                                                        const KPShapeData& data) const {
  Stroke stroke = KPShapeSegmentPainter::strokeOfRecord(size, data);
  stroke.curveHandle = layerPointToImagePoint(data.center(), size);
  return stroke;
}

void KPShapeCurvedArrowPainter::drawOnContextBlendInfoScale(plat::graphics::GraphicsContext& context,
                                                            const oZBlendInfo&, float scale) {
  if (!shapeCreated() && !shapeFloating()) return;
  drawOnContextScaleP1P2(context, {.scale = scale,
                                   .p1 = viewPointOfLayerPoint(startPoint()),
                                   .p2 = viewPointOfLayerPoint(endPoint()),
                                   .color = strokeColor().withAlpha(opacity()),
                                   .width = strokeWidth(),
                                   .shadow = liveShadow(),
                                   .zoom = liveZoom(),
                                   .onBuffer = false,
                                   .bitmapSize = {},
                                   .curveHandle = viewPointOfLayerPoint(midPoint_)});
}

void KPShapeCurvedArrowPainter::addShaft(plat::graphics::Path& path, const Stroke& stroke) const {
  // A stroke without a handle passes p1 in its place; that lies on an end, so the shaft comes out
  // straight.
  const auto arc =
      getArcDataForPoint1Point2Center(stroke.p1, stroke.p2, stroke.curveHandle.value_or(stroke.p1));
  if (!arc) {
    KPShapeSegmentPainter::addShaft(path, stroke);
    return;
  }
  path.addArc(arc->center, arc->radius, arc->startAngle, arc->endAngle, arc->isClockwise);
}

void KPShapeCurvedArrowPainter::addHead(plat::graphics::Path& path, const Stroke& stroke) const {
  const Point p1 = stroke.p1;
  const Point p2 = stroke.p2;
  double length = KPShapeArrowPainter::headLength(stroke.scale, stroke.width);
  // A head of 30 at zoom 2 becomes 15 on a buffer; for a selected live shape with original zoom 1
  // it becomes 60. Dividing by a zero zoom gives no finite length, and the head is left out.
  if (stroke.onBuffer)
    length /= stroke.zoom;
  else if (selectedShape())
    length /= originalZoom() / stroke.zoom;
  if (!std::isfinite(length)) return;
  const auto arc = getArcDataForPoint1Point2Center(p1, p2, stroke.curveHandle.value_or(p1));
  // Direction of travel at the tip: the circle's tangent, a quarter turn from the end's radius
  // towards the way the arc runs, or else the chord's direction.
  double theta = 0;
  if (arc)
    theta = arc->endAngle + (arc->isClockwise ? 1 : -1) * std::numbers::pi / 2;
  else if (p1 != p2)
    theta = std::atan2(p2.y - p1.y, p2.x - p1.x);
  else
    return;  // no direction to point along
  // A point straight behind the tip, then swung 30 degrees to either side. With tip (100, 50),
  // length 20 and theta 0 it is (80, 50), and the wings start near (82.7, 40) and (82.7, 60).
  const Point base{p2.x - length * std::cos(theta), p2.y - length * std::sin(theta)};
  for (const float wing : {kWingAngle, -kWingAngle}) {
    path.moveTo(oZUtility::rotatePointWithMidPointWithAngle(base, p2, wing));
    path.lineTo(p2);
  }
}
