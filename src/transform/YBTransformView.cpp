/*
 * Turns touches into changes of a rotated box held as four vertices, and draws that box with its
 * grips. A loaded placement becomes vertices in convertBlendInfoToVertices; each drag or gesture
 * step edits the vertices, and convertVerticesToBlendInfo then writes offset, scale and angle
 * back. One finger runs through the touch methods, with two timers for taps and long presses; two
 * fingers run through scale, rotate and move, which share gestureStepped and endGesture. Both
 * paths count in touchCount_, which decides what draw shows. Snapping measures against
 * lastBoundRect_, so a placement has to pass through getInternalBlendInfo first.
 */
#include "transform/YBTransformView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "core/oZWeakTimer.h"
#include "document/KPLayer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "transform/YBTransformViewDelegate.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::ui::GestureState;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Reach of a snap guide to each side of its point, long enough to cross a view of ordinary size.
constexpr double kGuideLength = 10000;
constexpr double kFrameLineWidth = 1.5;
constexpr double kBitmapSide = 20;
constexpr double kBitmapDiscRadius = 8;

double nowSeconds() {
  return plat::RunLoop::main().clock()->now();
}

// The mean of a rectangle's corners is its centre, and turning the corners about it leaves it in
// place.
Point meanOf(const YBTransformView::Vertices& v) {
  return {(v[0].x + v[1].x + v[2].x + v[3].x) / 4, (v[0].y + v[1].y + v[2].y + v[3].y) / 4};
}

// Signed shift of one coordinate onto the nearest of a span's near edge,
// centre line and far edge; the far edge wins a tie between the edges, an
// edge wins a tie with the centre.
float snapShift(float position, float origin, float size) {
  // For a span from 100 to 300 and a position of 290, d is 190, the edge shift is 10 and the
  // centre shift is -90, so the result is 10.
  const float d = position - origin;
  const float edge = std::fabs(d) < std::fabs(size - d) ? -d : size - d;
  const float centre = size / 2 - d;
  return std::fabs(centre) < std::fabs(edge) ? centre : edge;
}

// The five points snapping looks at: the vertices, then the centre.
std::array<Point, 5> snapPoints(const YBTransformView::Vertices& v) {
  return {v[0], v[1], v[2], v[3], meanOf(v)};
}

// Cuts toward zero, so 12.1 and 12.9 count as the same place. Comparing two results tells whether
// a step moved the box by a visible amount.
std::array<int, 4> wholeCoordinates(const YBTransformView::Vertices& v, bool xAxis) {
  std::array<int, 4> result{};
  for (size_t i = 0; i < 4; ++i) result[i] = static_cast<int>(std::trunc(xAxis ? v[i].x : v[i].y));
  return result;
}

plat::graphics::Path segment(Point from, Point to) {
  plat::graphics::Path path;
  path.moveTo(from);
  path.lineTo(to);
  return path;
}

}  // namespace

YBTransformView::YBTransformView(Rect frame) : View(frame) {
  viewBounds_ = bounds();
  setMultipleTouchEnabled(true);
  setOpaque(false);
  setBackgroundColor(plat::graphics::Color::clear());
  setUserInteractionEnabled(true);
  blendInfo_ = oZBlendInfoMakeDefault();
  rotateBitmap_ = oZUtility::imageNamed("transformRotateIndicator");
  cornerBitmaps_ = {
      oZUtility::imageNamed("transformOrthogonalIndicator"), oZUtility::imageNamed("transformSizeIndicator1"),
      oZUtility::imageNamed("transformSizeIndicator2"), oZUtility::imageNamed("transformSizeIndicator1")};
  // Needs viewBounds_ and blendInfo_, both set above.
  convertBlendInfoToVertices();
}

YBTransformView::~YBTransformView() {
  // Stops whichever timers are still waiting, so none is left scheduled once the view is gone.
  for (auto* timer : {&tapTimer_, &tapHoldTimer_}) {
    if (*timer) (*timer)->invalidate();
  }
}

// The recognizers are made here rather than in the constructor because shared_from_this needs an
// owning shared_ptr. The view owns the recognizers, so their callbacks hold it weakly; a strong
// capture would form a cycle and keep the view alive.
void YBTransformView::didMake() {
  View::didMake();
  const std::weak_ptr<YBTransformView> weakSelf =
      std::static_pointer_cast<YBTransformView>(shared_from_this());
  pinchRecognizer_ = plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>([weakSelf](auto& r) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<plat::ui::PinchGestureRecognizer&>(r));
  });
  rotationRecognizer_ =
      plat::ui::GestureRecognizer::make<plat::ui::RotationGestureRecognizer>([weakSelf](auto& r) {
        if (auto view = weakSelf.lock()) view->rotate(static_cast<plat::ui::RotationGestureRecognizer&>(r));
      });
  panRecognizer_ = plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>([weakSelf](auto& r) {
    if (auto view = weakSelf.lock()) view->move(static_cast<plat::ui::PanGestureRecognizer&>(r));
  });
  // Exactly two fingers, which leaves one-finger drags to the touch methods.
  panRecognizer_->setMinimumNumberOfTouches(2);
  panRecognizer_->setMaximumNumberOfTouches(2);
  const std::shared_ptr<plat::ui::GestureRecognizerDelegate> self = weakSelf.lock();
  for (const std::shared_ptr<plat::ui::GestureRecognizer>& r :
       {std::static_pointer_cast<plat::ui::GestureRecognizer>(pinchRecognizer_),
        std::static_pointer_cast<plat::ui::GestureRecognizer>(rotationRecognizer_),
        std::static_pointer_cast<plat::ui::GestureRecognizer>(panRecognizer_)}) {
    r->setDelegate(self);
    addGestureRecognizer(r);
  }
}

void YBTransformView::removeGestureRecognizers() {
  if (pinchRecognizer_) removeGestureRecognizer(pinchRecognizer_);
  if (rotationRecognizer_) removeGestureRecognizer(rotationRecognizer_);
  if (panRecognizer_) removeGestureRecognizer(panRecognizer_);
}

// Looks only at the asking recognizer: pinch and rotation agree to run beside another gesture, the
// pan does not.
bool YBTransformView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& recognizer, plat::ui::GestureRecognizer&) {
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&recognizer) == nullptr;
}

// Refreshes the bounds that the conversions divide by. The vertices are not recomputed here.
void YBTransformView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  viewBounds_ = bounds();
}

void YBTransformView::layoutSubviews() {
  viewBounds_ = bounds();
  setNeedsDisplay();
}

// ---- Loading and reading

void YBTransformView::setBlendInfo(const oZBlendInfo& info) {
  blendInfo_ = info;
  convertBlendInfoToVertices();
  setNeedsDisplay();
  // Dirty means changed by the user since the last load, so loading clears it.
  isDirty = false;
}

void YBTransformView::setBlendInfoBoundRectContentOffsetZoomScale(const oZBlendInfo& info,
                                                                  const Rect& boundRect, Point contentOffset,
                                                                  float zoomScale) {
  setBlendInfo(getInternalBlendInfo(info, boundRect, contentOffset, zoomScale));
}

oZBlendInfo YBTransformView::getBlendInfoContentOffsetZoomScale(const Rect& boundRect, Point contentOffset,
                                                                float zoomScale) {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // With no current layer both values become 0. They are stored in blendInfo_ itself, so
  // blendInfo() shows them afterwards too.
  blendInfo_.alpha = layer ? layer->blendInfo().alpha : 0;
  blendInfo_.blendMode = layer ? layer->blendInfo().blendMode : 0;
  return getExternalBlendInfo(blendInfo_, boundRect, contentOffset, zoomScale);
}

// Each edge is cut to a whole point on its own and the size is their difference, so it can differ
// slightly from the exact scaled size. A 400 by 300 canvas at the origin, with zoom 0.5 and offset
// (10, 0), has margins of 100 and 75: left 110, right 310, top 75 and bottom 225, which makes 200
// by 150.
Rect YBTransformView::boundRect(const Rect& b, Point o, float z) {
  const float mx = static_cast<float>(b.width()) * (1 - z) / 2;
  const float my = static_cast<float>(b.height()) * (1 - z) / 2;
  const double left = std::trunc(o.x + mx + std::trunc(b.x()));
  const double right = std::trunc(o.x - mx + std::trunc(b.x() + b.width()));
  const double top = std::trunc(o.y + my + std::trunc(b.y()));
  const double bottom = std::trunc(o.y - my + std::trunc(b.y() + b.height()));
  return {left, top, right - left, bottom - top};
}

// Re-expresses a placement from fractions of the shown canvas to fractions of the view. Offsets
// run inward from the right and bottom edges. In a 400 wide view with the canvas from 100 to 300,
// scale 1 and offset 0 become scale 200 / 400 = 0.5 and offset (400 + 0 - 300) / 400 = 0.25. The
// angle passes through unchanged. The call also records the canvas rectangle that snapping uses.
oZBlendInfo YBTransformView::getInternalBlendInfo(const oZBlendInfo& info, const Rect& bound, Point offset,
                                                  float zoom) {
  const Rect r = boundRect(bound, offset, zoom);
  lastBoundRect_ = r;
  const Size v = viewBounds_.size;
  oZBlendInfo out = info;
  out.scale = {info.scale.width * r.width() / v.width, info.scale.height * r.height() / v.height};
  out.offset = {(v.width + info.offset.x * r.width() - (r.x() + r.width())) / v.width,
                (v.height + info.offset.y * r.height() - (r.y() + r.height())) / v.height};
  return out;
}

// Inverse of getInternalBlendInfo: in the same example, scale 0.5 and offset 0.25 give back 1 and
// 0. That holds only when the bound, offset and zoom match those used for loading. It leaves
// lastBoundRect_ alone.
oZBlendInfo YBTransformView::getExternalBlendInfo(const oZBlendInfo& info, const Rect& bound, Point offset,
                                                  float zoom) const {
  const Rect r = boundRect(bound, offset, zoom);
  const Size v = viewBounds_.size;
  oZBlendInfo out = info;
  out.scale = {info.scale.width * v.width / r.width(), info.scale.height * v.height / r.height()};
  out.offset = {(info.offset.x * v.width - v.width + r.x() + r.width()) / r.width(),
                (info.offset.y * v.height - v.height + r.y() + r.height()) / r.height()};
  return out;
}

// With both counts at 0, draw no longer treats the user as working. This asks for no redraw and
// leaves the timers running.
void YBTransformView::resetTouches() {
  touchCount_ = 0;
  numberOfTouches_ = 0;
}

void YBTransformView::positionFrame() {
  const std::weak_ptr<YBTransformView> weakSelf =
      std::static_pointer_cast<YBTransformView>(shared_from_this());
  // The redraw is requested from a later turn of the main queue, and the weak handle lets the view
  // go away in the meantime.
  plat::DispatchQueue::main().async([weakSelf] {
    if (auto view = weakSelf.lock()) view->setNeedsDisplay();
  });
}

// ---- Geometry

float YBTransformView::distanceOfPointFromPoint(Point a, Point b) {
  const float dx = static_cast<float>(a.x - b.x);
  const float dy = static_cast<float>(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// As y grows downward, a positive angle turns clockwise on screen: (1, 0) turned by a quarter
// about the origin becomes (0, 1), which lies below.
Point YBTransformView::rotatePoint(Point point, Point c, float angle) {
  const float dx = static_cast<float>(point.x - c.x);
  const float dy = static_cast<float>(point.y - c.y);
  const float cs = std::cos(angle);
  const float sn = std::sin(angle);
  return {c.x + (dx * cs - dy * sn), c.y + (dx * sn + dy * cs)};
}

Point YBTransformView::scalePoint(Point point, Point c, float factor) {
  return {c.x + factor * (point.x - c.x), c.y + factor * (point.y - c.y)};
}

// The angle that rotatePoint needs to carry the direction of p onto that of q. From (1, 0) to (0,
// 1) it is pi/2 - 0, a quarter turn. The difference is not brought into a fixed range, so it may
// exceed half a turn.
float YBTransformView::angleOfVertex(Point c, Point p, Point q) {
  return std::atan2(static_cast<float>(p.x - c.x), static_cast<float>(p.y - c.y)) -
         std::atan2(static_cast<float>(q.x - c.x), static_cast<float>(q.y - c.y));
}

Point YBTransformView::center() const {
  return meanOf(vertices_);
}

// Scales with the view: at a longer side of 400 points a box may reach 80000.
float YBTransformView::getMaxSize() const {
  return 200 * static_cast<float>(std::max(viewBounds_.width(), viewBounds_.height()));
}

// Builds the upright box from its bottom-right corner, then turns it about its centre. In a 400 by
// 300 view, scale 0.5 and offset 0.25 on both axes give a size of 200 by 150, a far corner at
// (300, 225) and a near corner at (100, 75).
void YBTransformView::convertBlendInfoToVertices() {
  const Size v = viewBounds_.size;
  const Size s{v.width * blendInfo_.scale.width, v.height * blendInfo_.scale.height};
  const Point far{v.width * (1 - blendInfo_.offset.x), v.height * (1 - blendInfo_.offset.y)};
  const Point near{far.x - s.width, far.y - s.height};
  vertices_ = {Point{near.x, near.y}, Point{far.x, near.y}, Point{far.x, far.y}, Point{near.x, far.y}};
  const Point c = center();
  for (auto& vertex : vertices_) vertex = rotatePoint(vertex, c, blendInfo_.angle);
}

// Reads the placement back from the vertices, which must still form a rectangle in the usual
// corner order.
void YBTransformView::convertVerticesToBlendInfo() {
  const Point c = center();
  const Point m{(vertices_[1].x + vertices_[2].x) / 2, (vertices_[1].y + vertices_[2].y) / 2};
  // The angle is that of the right side's midpoint, seen from the centre against a point very far
  // to the right. It comes out between -90 and 270 degrees: 0 with the midpoint on the right, 90
  // with it below, 180 with it on the left.
  const float angle = angleOfVertex(c, {2147483647.0, c.y}, m);
  // The offset describes the upright box, so the turn is taken off the bottom-right corner before
  // its distance to the view's edges is read.
  const Point far = rotatePoint(vertices_[2], c, -angle);
  const Size v = viewBounds_.size;
  blendInfo_.angle = angle;
  blendInfo_.offset = {(v.width - far.x) / v.width, (v.height - far.y) / v.height};
  blendInfo_.scale = {distanceOfPointFromPoint(vertices_[0], vertices_[1]) / v.width,
                      distanceOfPointFromPoint(vertices_[1], vertices_[2]) / v.height};
}

std::array<Point, 4> YBTransformView::getRotatePoints() const {
  const Point c = center();
  const float a = blendInfo_.angle;
  Vertices u{};
  for (size_t i = 0; i < 4; ++i) u[i] = rotatePoint(vertices_[i], c, -a);
  const auto mid = [](Point p, Point q) { return Point{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
  const Point top = mid(u[0], u[1]);
  const Point right = mid(u[1], u[2]);
  const Point bottom = mid(u[2], u[3]);
  const Point left = mid(u[3], u[0]);
  return {rotatePoint({top.x, top.y - kRotateGripDistance}, c, a),
          rotatePoint({right.x + kRotateGripDistance, right.y}, c, a),
          rotatePoint({bottom.x, bottom.y + kRotateGripDistance}, c, a),
          rotatePoint({left.x - kRotateGripDistance, left.y}, c, a)};
}

// Returns 0 to 3 for a corner, 4 to 7 for a side grip, or kNoGrip. Corners are tried first, so a
// corner in reach wins even over a closer side grip. When size controls are hidden, a touch
// nearest to corners 1 to 3 falls through to the side grips.
int YBTransformView::getVertexAtPoint(Point point) const {
  const auto nearest = [point](const std::array<Point, 4>& points) {
    int best = 0;
    float bestDistance = distanceOfPointFromPoint(point, points[0]);
    for (int i = 1; i < 4; ++i) {
      const float d = distanceOfPointFromPoint(point, points[static_cast<size_t>(i)]);
      if (d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    return std::pair{best, bestDistance};
  };
  const auto [corner, cornerDistance] = nearest(vertices_);
  if (cornerDistance <= kGripHitDistance && (!hideSizeControls || corner == 0)) return corner;
  const auto [grip, gripDistance] = nearest(getRotatePoints());
  return gripDistance <= kGripHitDistance ? 4 + grip : kNoGrip;
}

void YBTransformView::moveVertexToPoint(int vertex, Point point) {
  // Corner 0 is a button, not a handle: touchEnded acts on its release.
  if (vertex == 0) return;
  const Point c = center();
  const float a = blendInfo_.angle;
  if (vertex >= 4) {
    // The box turns by the angle the finger swept around the centre since the last measured point.
    const float phi = angleOfVertex(c, lastTouchPoint_, point);
    for (auto& v : vertices_) v = rotatePoint(v, c, phi);
    convertVerticesToBlendInfo();
    return;
  }
  Vertices u{};
  // Turning the box and both touch points back by the same angle about the same centre makes the
  // sides parallel to the axes, so dx and dy act directly on the edges.
  for (size_t i = 0; i < 4; ++i) u[i] = rotatePoint(vertices_[i], c, -a);
  const Point p = rotatePoint(point, c, -a);
  const Point l = rotatePoint(lastTouchPoint_, c, -a);
  const float dx = static_cast<float>(p.x) - static_cast<float>(l.x);
  const float dy = static_cast<float>(p.y) - static_cast<float>(l.y);
  double left = u[0].x, top = u[0].y, right = u[2].x, bottom = u[2].y;
  // Width over height before the step; it has to be read before the edges move for the proportion
  // lock to keep it.
  const double k = (right - left) / (bottom - top);
  if (vertex == kNoGrip) {
    left += dx, right += dx, top += dy, bottom += dy;
  } else {
    // Which edges the corner moves; the opposite corner stays.
    const bool movesLeft = vertex == 3;
    // Corner 1 moves the top and right edges, corner 2 the right and bottom, corner 3 the left and
    // bottom.
    const bool movesTop = vertex == 1;
    (movesLeft ? left : right) += dx;
    (movesTop ? top : bottom) += dy;
    // Both helpers move only the dragged edge, so the opposite corner stays put while limits and
    // proportions are applied.
    const auto setWidth = [&](double width) { movesLeft ? left = right - width : right = left + width; };
    const auto setHeight = [&](double height) { movesTop ? top = bottom - height : bottom = top + height; };
    const double minSide = getMinSize(), maxSide = getMaxSize();
    if (right - left < minSide) setWidth(minSide);
    if (bottom - top < minSide) setHeight(minSide);
    if (right - left > maxSide) setWidth(maxSide);
    if (bottom - top > maxSide) setHeight(maxSide);
    if (aspectRatio != 0) {
      // The axis the finger moved further leads and the other side follows. With a 200 by 100 box
      // k is 2; a drag of corner 2 by (20, 5) makes the width 220 and the height 220 / 2 = 110. On
      // equal movement the height leads.
      if (std::fabs(dx) > std::fabs(dy)) {
        setHeight((right - left) / k);
      } else {
        setWidth((bottom - top) * k);
      }
    }
  }
  vertices_ = {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}};
  // Turned about the old centre, not that of the resized box: only then does the opposite corner
  // land where it was on screen.
  for (auto& v : vertices_) v = rotatePoint(v, c, a);
  // Only a drag of the whole box snaps. It happens before the conversion, so the stored placement
  // includes the snap.
  if (vertex == kNoGrip) snapFrameToEdge();
  convertVerticesToBlendInfo();
}

// Changes the vertices only; the caller has to run convertVerticesToBlendInfo afterwards.
void YBTransformView::moveFrame(Size shift) {
  for (auto& v : vertices_) v = {v.x + shift.width, v.y + shift.height};
}

// Scales both sides by one factor taken from the shorter side, so proportions survive: 20 by 5
// gets a factor of 2 and becomes 40 by 10. The point c stays fixed, which keeps the box in place
// under a pinch.
void YBTransformView::limitVerticesToMinFromCenter(Point c) {
  const float width = distanceOfPointFromPoint(vertices_[0], vertices_[1]);
  const float height = distanceOfPointFromPoint(vertices_[0], vertices_[3]);
  if (width >= kMinSize && height >= kMinSize) return;
  const float factor = kMinSize / std::min(width, height);
  for (auto& v : vertices_) v = scalePoint(v, c, factor);
}

void YBTransformView::limitVerticesToMaxFromCenter(Point c) {
  const float width = distanceOfPointFromPoint(vertices_[0], vertices_[1]);
  const float height = distanceOfPointFromPoint(vertices_[0], vertices_[3]);
  const float maxSide = getMaxSize();
  if (width < maxSide && height < maxSide) return;
  // The longer side sets the factor: with a limit of 80000, a box of 100000 by 50000 is scaled by
  // 0.8 to 80000 by 40000.
  const float factor = maxSide / std::max(width, height);
  for (auto& v : vertices_) v = scalePoint(v, c, factor);
}

Size YBTransformView::getSnapDistanceFrom(Point point) const {
  // This is the canvas rectangle of the last load, so a later zoom or scroll counts only after
  // getInternalBlendInfo has run again.
  const Rect& r = lastBoundRect_;
  return {snapShift(static_cast<float>(point.x), static_cast<float>(r.x()), static_cast<float>(r.width())),
          snapShift(static_cast<float>(point.y), static_cast<float>(r.y()), static_cast<float>(r.height()))};
}

void YBTransformView::snapFrameToEdge() {
  if (!snapToEdges) return;
  // One fortieth of the view's width serves both axes: 10 points in a 400 point view.
  const float t = static_cast<float>(viewBounds_.width()) / 40;
  const auto points = snapPoints(vertices_);
  float shiftX = 0, shiftY = 0;
  std::array<bool, 10> flags{};
  // Keeps the smallest shift per axis over the four corners and the centre. With the canvas edge
  // at 100 and a corner at 104, that corner offers -4, which wins unless another point is closer
  // to a line. Even flags stand for x, odd ones for y.
  for (size_t i = 0; i < points.size(); ++i) {
    const Size s = getSnapDistanceFrom(points[i]);
    const auto sx = static_cast<float>(s.width), sy = static_cast<float>(s.height);
    if (i == 0 || std::fabs(sx) < std::fabs(shiftX)) shiftX = sx;
    if (i == 0 || std::fabs(sy) < std::fabs(shiftY)) shiftY = sy;
    flags[2 * i] = std::fabs(sx) < t;
    flags[2 * i + 1] = std::fabs(sy) < t;
  }
  if (shiftX < -t || shiftX > t) shiftX = 0;
  if (shiftY < -t || shiftY > t) shiftY = 0;
  bool newSnap = false;
  // Feedback is due only when a point comes near a line it was not near in the previous step;
  // otherwise a box held at an edge would tap on each move.
  for (size_t i = 0; i < flags.size(); ++i) newSnap = newSnap || (flags[i] && !currentSnaps_[i]);
  // Stored before the early return, so moving away from a line is recorded and coming back counts
  // as new.
  currentSnaps_ = flags;
  if (shiftX == 0 && shiftY == 0) return;
  moveFrame({shiftX, shiftY});
  if (newSnap) impactGenerator_.impactOccurred();
}

// A box already within 0.01 degrees of a right angle goes on to the next one; any other angle goes
// to the nearest. So 90 gives 180, 100 gives 90, 30 gives 0, and 300 gives -90, the same direction
// as 270.
float YBTransformView::rightAngleTarget(float angle) {
  float a = angle * 180 / kPi;
  if (a < 0) a += 360;
  // Also the answer for angles above 315, which match no branch below: 330 turns on to 0.
  float target = 0;
  if (isNumberIsAbout(a, 0)) {
    target = 90;
  } else if (isNumberIsAbout(a, 90)) {
    target = 180;
  } else if (isNumberIsAbout(a, 180)) {
    target = 270;
  } else if (isNumberIsAbout(a, 270)) {
    target = 360;
  } else if (isNumberIsAbout(a, 360)) {
    target = 90;
  } else if (a <= 45) {
    target = 0;
  } else if (a <= 135) {
    target = 90;
  } else if (a <= 225) {
    target = 180;
  } else if (a <= 315) {
    target = -90;
  }
  return target * kPi / 180;
}

// Only asks the delegate for the turn; the box itself is not changed here.
void YBTransformView::rotateOrthogonal() {
  if (auto d = delegate()) d->transformViewRotatedToAngle(*this, rightAngleTarget(blendInfo_.angle));
}

// ---- One-finger touches

void YBTransformView::cancelTimer(std::shared_ptr<plat::Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

void YBTransformView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Each new press drops a tap still waiting to be reported, so a quick second tap does not also
  // produce a single-tap report.
  cancelTimer(tapTimer_);
  cancelTimer(tapHoldTimer_);
  longPressInvoked = false;
  numberOfTouches_ += static_cast<int64_t>(touches.size());
  // A second finger makes this touch ignored, and touchesEndedWithEvent does not lower touchCount_
  // for ignored touches. The first finger's count is therefore taken back here.
  if (touchCount_ == 1 && numberOfTouches_ > 1) touchCount_ = 0;
  const auto d = delegate();
  const bool refused = d && d->transformViewTouched(*this);
  if (refused || numberOfTouches_ >= 2 || touches.empty()) {
    ignoreTouch_ = true;
    setNeedsDisplay();
    return;
  }
  ignoreTouch_ = false;
  // The mouse's left button is never held long: its long press is the right button.
  if (!touches.front()->isPointerPress()) {
    const auto self = std::static_pointer_cast<YBTransformView>(shared_from_this());
    tapHoldTimer_ = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        kLongPressDelay, self, &YBTransformView::longHold, {}, false);
  }
  ++touchCount_;
  lastTouchPoint_ = beginLocation_ = touches.front()->locationInView(this);
  moveCount_ = 0;
  // The grip is chosen once per press and kept until the next one, even if the finger later leaves
  // its reach.
  movingVertex_ = getVertexAtPoint(lastTouchPoint_);
  setNeedsDisplay();
  // A press that is held long already (the desktop's right button) needs no wait.
  if (touches.front()->isHeldPress()) {
    // longHold reads moveCount_, movingVertex_ and beginLocation_, so it runs after they are set
    // for this press. The timer is dropped first so that the press is reported once.
    cancelTimer(tapHoldTimer_);
    longHold();
  }
}

void YBTransformView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  cancelTimer(tapTimer_);
  // After a long press the box stays frozen for the rest of the touch.
  if (ignoreTouch_ || touches.empty() || longPressInvoked) return;
  const Point point = touches.front()->locationInView(this);
  // An event at the last measured point returns before moveCount_ rises, so it cannot use up the
  // moves a tap or long press allows.
  if (point == lastTouchPoint_) return;
  // Taken before the move for the comparison below. Suppose a box sits on an edge with a snap
  // distance of 10: a 3 point move is snapped back and the old point is kept. At 12 points from it
  // the shift is too large to snap, and the box breaks free.
  const auto wholeX = wholeCoordinates(vertices_, true), wholeY = wholeCoordinates(vertices_, false);
  moveVertexToPoint(movingVertex_, point);
  // A step that leaves every vertex inside its whole point keeps measuring
  // from the old position, so a snapped box holds until the finger has
  // travelled past the snap distance.
  if (wholeCoordinates(vertices_, true) != wholeX) lastTouchPoint_.x = point.x;
  if (wholeCoordinates(vertices_, false) != wholeY) lastTouchPoint_.y = point.y;
  ++moveCount_;
  isDirty = true;
  if (auto d = delegate()) d->transformChanging(*this);
  setNeedsDisplay();
}

void YBTransformView::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  // Lowered for ignored touches as well, or the next single press would look like a second finger.
  numberOfTouches_ = std::max<int64_t>(0, numberOfTouches_ - static_cast<int64_t>(touches.size()));
  setNeedsDisplay();
  if (ignoreTouch_) return;
  cancelTimer(tapHoldTimer_);
  touchCount_ = std::max(0, touchCount_ - 1);
  touchEnded(touches, event);
}

void YBTransformView::touchEnded(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (movingVertex_ == 0) {
    rotateOrthogonal();
    return;
  }
  if (longPressInvoked || touches.empty()) return;
  // The time is stored on each release that gets this far, so elapsed is the gap between two
  // successive releases, not the length of one press.
  const double now = nowSeconds();
  const double elapsed = now - lastTouchTime_;
  lastTouchTime_ = now;
  const Point location = touches.front()->locationInView(this);
  const auto d = delegate();
  if (elapsed * 1000 < kDoubleTapMilliseconds &&
      distanceOfPointFromPoint(location, endLocation_) < kDoubleTapDistance) {
    if (d) d->transformViewDoubleTapped(*this);
    return;
  }
  // A tap needs few moves, no grip and a release within 2 points of the press, and the classic
  // edition reports none. What fails this test is reported as a finished change.
  if (!oZAppData::getAppData()->isClassicVersion() && moveCount_ <= kTapMaxMoves &&
      movingVertex_ == kNoGrip && distanceOfPointFromPoint(location, beginLocation_) < kTapDistance) {
    // Touches and event are copied because the report goes out from the timer, after this call has
    // returned. The delay gives a second press time to cancel it.
    tapTouches_ = touches;
    tapEvent_ = event;
    const auto self = std::static_pointer_cast<YBTransformView>(shared_from_this());
    tapTimer_ = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        kTapReportDelay, self, &YBTransformView::fireViewTappedEvent, {}, false);
  } else if (d) {
    d->transformChanged(*this);
  }
  endLocation_ = location;
}

// Drops the touch without telling the delegate. touchCount_ falls only if this touch was counted,
// which ignored ones were not.
void YBTransformView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  cancelTimer(tapTimer_);
  cancelTimer(tapHoldTimer_);
  numberOfTouches_ = 0;
  if (!ignoreTouch_) touchCount_ = std::max(0, touchCount_ - 1);
}

void YBTransformView::fireViewTappedEvent() {
  tapTimer_.reset();
  // The stored tap is emptied before the delegate is called, so nothing of it remains if the call
  // leads to further touches. The optional is reset by hand because a moved-from optional still
  // holds a value. With no event stored, nothing is reported.
  const plat::ui::TouchList touches = std::move(tapTouches_);
  const std::optional<plat::ui::Event> event = std::move(tapEvent_);
  tapTouches_.clear();
  tapEvent_.reset();
  if (auto d = delegate(); d && event) d->transformViewTappedTouchesWithEvent(*this, touches, *event);
}

void YBTransformView::longHold() {
  tapHoldTimer_.reset();
  // More than 4 moves means a drag, and a press on a grip is never a long press.
  if (moveCount_ > kLongPressMaxMoves || movingVertex_ != kNoGrip) return;
  // From here on moves and gesture steps are skipped and no change is reported, until the next
  // press clears the flag.
  longPressInvoked = true;
  if (auto d = delegate()) d->transformViewLongPressedAtPoint(*this, beginLocation_);
}

// ---- Two-finger gestures

bool YBTransformView::isGestureEnd(GestureState state) const {
  return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

void YBTransformView::gestureStepped() {
  isDirty = true;
  // The conversion comes before the delegate call, so a delegate that reads the placement gets the
  // current step.
  convertVerticesToBlendInfo();
  if (auto d = delegate()) d->transformChanging(*this);
}

void YBTransformView::endGesture(bool changed) {
  if (changed && !longPressInvoked) {
    if (auto d = delegate()) d->transformChanged(*this);
  }
  // Balances the increment each gesture makes when it begins. The clamp keeps the count at 0 if an
  // end arrives without a beginning.
  touchCount_ = std::max(0, touchCount_ - 1);
  setNeedsDisplay();
}

void YBTransformView::scale(plat::ui::PinchGestureRecognizer& recognizer) {
  const GestureState state = recognizer.state();
  if (isGestureEnd(state)) {
    lastScale_ = 1;
    endGesture(state == GestureState::Ended);
    return;
  }
  if (state == GestureState::Began) {
    ++touchCount_;
    // The pivot is fixed when the gesture begins; taking it afresh at each step would let the box
    // slide as the fingers shift.
    gestureCenter_ = recognizer.locationInView(this);
    lastScale_ = 1;
  }
  if (longPressInvoked) return;
  const auto scaleNow = static_cast<float>(recognizer.scale());
  // Adds the change since the last step to 1: going from 1.2 to 1.5 gives a factor of 1.3, going
  // from 1.2 to 1.1 gives 0.9.
  const float factor = scaleNow - lastScale_ + 1;
  for (auto& v : vertices_) v = scalePoint(v, gestureCenter_, factor);
  // A growing box can only break the upper limit and a shrinking one the lower, so one check is
  // enough.
  if (factor > 1) {
    limitVerticesToMaxFromCenter(gestureCenter_);
  } else {
    limitVerticesToMinFromCenter(gestureCenter_);
  }
  lastScale_ = scaleNow;
  gestureStepped();
}

void YBTransformView::rotate(plat::ui::RotationGestureRecognizer& recognizer) {
  const GestureState state = recognizer.state();
  if (isGestureEnd(state)) {
    lastRotation_ = 0;
    endGesture(state == GestureState::Ended);
    return;
  }
  const auto rotation = static_cast<float>(recognizer.rotation());
  if (state == GestureState::Began) {
    ++touchCount_;
    gestureCenter_ = recognizer.locationInView(this);
    // Starting from the rotation already reported makes the first step a turn of 0, so the box
    // does not jump. Later steps turn by the difference: from 0.1 to 0.25 is 0.15 radians.
    lastRotation_ = rotation;
  }
  if (longPressInvoked) return;
  for (auto& v : vertices_) v = rotatePoint(v, gestureCenter_, rotation - lastRotation_);
  lastRotation_ = rotation;
  gestureStepped();
}

void YBTransformView::move(plat::ui::PanGestureRecognizer& recognizer) {
  const GestureState state = recognizer.state();
  if (isGestureEnd(state)) {
    endGesture(state == GestureState::Ended);
    return;
  }
  const Point translation = recognizer.translationInView(this);
  if (state == GestureState::Began) {
    ++touchCount_;
    // The first translation serves only as the base for later differences. Applying it would make
    // the box jump.
    lastTransPoint_ = translation;
    return;
  }
  if (longPressInvoked) return;
  const float dx = static_cast<float>(translation.x) - static_cast<float>(lastTransPoint_.x);
  const float dy = static_cast<float>(translation.y) - static_cast<float>(lastTransPoint_.y);
  // scale and rotate pivot about gestureCenter_, so it travels with the box. Unlike a one-finger
  // drag, this move does not snap.
  gestureCenter_ = {gestureCenter_.x + dx, gestureCenter_.y + dy};
  moveFrame({dx, dy});
  lastTransPoint_ = translation;
  gestureStepped();
  positionFrame();
}

// ---- Drawing

std::array<bool, 10> YBTransformView::snapFlags() const {
  std::array<bool, 10> flags{};
  const auto points = snapPoints(vertices_);
  for (size_t i = 0; i < points.size(); ++i) {
    const Size s = getSnapDistanceFrom(points[i]);
    // Much tighter than the distance in snapFrameToEdge: a guide shows only for a point that lies
    // on a line, not for one merely near it.
    flags[2 * i] = std::fabs(static_cast<float>(s.width)) < kSnapGuideTolerance;
    flags[2 * i + 1] = std::fabs(static_cast<float>(s.height)) < kSnapGuideTolerance;
  }
  return flags;
}

void YBTransformView::drawSnaps(plat::graphics::GraphicsContext& context) const {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(plat::graphics::Color{1, 0.5, 0, 1});
  context.setLineWidth(1);
  const auto flags = snapFlags();
  const auto points = snapPoints(vertices_);
  for (size_t i = 0; i < points.size(); ++i) {
    const Point p = points[i];
    // A match in x is a vertical alignment, so its guide runs up and down through the point; a
    // match in y runs across.
    if (flags[2 * i]) context.stroke(segment({p.x, p.y - kGuideLength}, {p.x, p.y + kGuideLength}));
    if (flags[2 * i + 1]) {
      context.stroke(segment({p.x - kGuideLength, p.y}, {p.x + kGuideLength, p.y}));
    }
  }
}

void YBTransformView::drawBitmap(plat::graphics::GraphicsContext& context,
                                 const std::optional<plat::graphics::Image>& image, Point point) const {
  if (!image) return;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // Moving the origin to the grip before turning makes the icon rotate about its own centre, in
  // step with the box. The shapes below are therefore centred on 0.
  context.translateBy(point.x, point.y);
  context.rotateBy(blendInfo_.angle);
  const Rect square{-kBitmapSide / 2, -kBitmapSide / 2, kBitmapSide, kBitmapSide};
  // A white disc behind the icon's shape, the shape in the scheme colour.
  // Drawn over each other rather than composited in place, so the turned
  // square leaves no fringe on the canvas.
  context.setFillColor(plat::graphics::Color::white());
  context.fillEllipseInRect(
      {-kBitmapDiscRadius, -kBitmapDiscRadius, 2 * kBitmapDiscRadius, 2 * kBitmapDiscRadius});
  context.drawImage(image->tintedAsTemplate(oZSettings::getSettings().getSchemeColorPrimary()), square);
}

void YBTransformView::drawFrame(plat::graphics::GraphicsContext& context) const {
  {
    plat::graphics::GraphicsContext::StateSaver saver(context);
    context.setShouldAntialias(true);
    context.setStrokeColor(oZSettings::getSettings().getSchemeColorPrimary());
    context.setLineWidth(kFrameLineWidth);
    for (size_t i = 0; i < 4; ++i) context.stroke(segment(vertices_[i], vertices_[(i + 1) % 4]));
  }
  for (const Point grip : getRotatePoints()) drawBitmap(context, rotateBitmap_, grip);
  for (size_t i = 0; i < 4; ++i) {
    // Corner 0 and the side grips stay, matching what getVertexAtPoint still accepts in this mode.
    if (hideSizeControls && i != 0) break;
    drawBitmap(context, cornerBitmaps_[i], vertices_[i]);
  }
}

void YBTransformView::draw(plat::graphics::GraphicsContext& context) {
  // Guides appear only while the whole box is being moved, the one drag that snaps. They do not
  // depend on hideFrame.
  if (touchCount_ > 0 && movingVertex_ == kNoGrip && snapToEdges) drawSnaps(context);
  // The frame gets out of the way while the user works.
  if (!hideSizeControls && (touchCount_ > 0 || numberOfTouches_ > 0)) return;
  // Reached during a touch only when the size controls are hidden; in that mode the box stays
  // visible while it is worked on.
  if (!hideFrame) drawFrame(context);
}
