/*
 * Handles a shape defined by a centre, a size and an angle: placing its handles, finding the one
 * under a touch, and resizing, moving, scaling or turning the box. Centre and size are kept in
 * layer coordinates, while touches and handles are in view points, so edits convert on the way in
 * and out. A touch picks or starts a handle, drags rewrite the three values, and the lift decides
 * whether it was a transform or a tap.
 */
#include "shapes/KPShapeBoxPainter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Touch.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainterDelegate.h"

namespace ui = plat::ui;
using plat::Point;

namespace {

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

Point turned(Point p, Point about, double angle) {
  return oZUtility::rotatePointWithMidPointWithAngle(p, about, static_cast<float>(angle));
}

// Relies on the corners being numbered in sequence round the box, top left, top right, bottom
// right, bottom left, so that the opposite one is two away.
int oppositeCorner(int handle) {
  return handle <= KPShapeBoxPainter::kTopRight ? handle + 2 : handle - 2;
}

}  // namespace

// ---- records

std::shared_ptr<KPShapeData> KPShapeBoxPainter::getCurrentShapeData() const {
  auto data = getBasicCurrentParamsForToolID(toolID());
  data->setCenter(center_);
  data->setSize(size_);
  data->setAngle(angle_);
  return data;
}

void KPShapeBoxPainter::updateShapeData(const KPShapeData& data) {
  KPShapePainter::updateShapeData(data);
  center_ = data.center();
  size_ = data.size();
  angle_ = data.angle();
}

void KPShapeBoxPainter::resetAllParams() {
  angle_ = 0;
  setFill(false);
}

// ---- geometry

KPShapeBoxPainter::Units KPShapeBoxPainter::layerUnits() {
  // The view length of one layer unit along each axis, taken as distances so that a turned layer
  // gives the same result as an upright one.
  const Point origin = viewPointOfLayerPoint({0, 0});
  const Point right = viewPointOfLayerPoint({1, 0});
  const Point corner = viewPointOfLayerPoint({1, 1});
  return {oZUtility::distanceOfPointFromPoint(origin, right),
          oZUtility::distanceOfPointFromPoint(right, corner)};
}

Point KPShapeBoxPainter::getViewPointAtRotated(int handle, bool rotated) const {
  return getViewPointAtRotatedForCenterSizeAngle(handle, rotated, center_, size_, angle_);
}

Point KPShapeBoxPainter::getViewPointAtRotatedForCenterSizeAngle(int handle, bool rotated, Point center,
                                                                 plat::Size size, double angle) {
  const Units u = layerUnits();
  // The corner is worked out and turned in view lengths, because turning in layer units would skew
  // the box when the axes scale differently. With units 300 and 400, centre (0.5, 0.5) and size
  // (0.2, 0.1), c is (150, 200) and the unturned top left (120, 180), which goes back to layer
  // point (0.4, 0.45).
  const Point c{center.x * u.top, center.y * u.side};
  const double hw = size.width * u.top / 2;
  const double hh = size.height * u.side / 2;
  Point p;
  switch (handle) {
    case kFillHandle:
      // Halfway between the centre and the top edge.
      p = {c.x, c.y - 0.25 * size.height * u.side};
      break;
    case kTopLeft:
      p = {c.x - hw, c.y - hh};
      break;
    case kTopRight:
      p = {c.x + hw, c.y - hh};
      break;
    case kBottomRight:
      p = {c.x + hw, c.y + hh};
      break;
    case kBottomLeft:
      p = {c.x - hw, c.y + hh};
      break;
    default:
      p = {0, 0};
      break;
  }
  if (rotated) p = turned(p, c, angle);
  return viewPointOfLayerPoint({p.x / u.top, p.y / u.side});
}

// Tests the ellipse with these half-axes, not the rectangle, after turning the point back into the
// box's axes. With radius 30 by 20, an offset of (15, 10) gives 0.5 and is inside, (30, 20) gives
// 2 and is outside. A zero radius yields infinity or NaN, so the comparison fails and the point is
// outside.
bool KPShapeBoxPainter::isPointInRectRadiusAngle(Point point, Point center, plat::Size radius, double angle) {
  const Point p = turned(point, center, -angle);
  const double dx = (p.x - center.x) / radius.width;
  const double dy = (p.y - center.y) / radius.height;
  return dx * dx + dy * dy <= 1;
}

// An upright box in view points with the shape's size and centre; the shape's own angle is left
// out.
KPShapeBoxPainter::LiveBox KPShapeBoxPainter::liveBox() const {
  const Point c3 = getViewPointAtRotated(kTopLeft, false);
  const Point c4 = getViewPointAtRotated(kTopRight, false);
  const Point c5 = getViewPointAtRotated(kBottomRight, false);
  const double w = oZUtility::distanceOfPointFromPoint(c3, c4);
  const double h = oZUtility::distanceOfPointFromPoint(c4, c5);
  const Point c = midpoint(c3, c5);
  return {{c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2}};
}

void KPShapeBoxPainter::setCenterView(Point view) {
  center_ = layerPointOfViewPoint(view);
}

// ---- touches

Point KPShapeBoxPainter::previousTouchPoint(const ui::TouchList& touches) const {
  return touches.empty() ? Point{} : touches.front()->previousLocationInView(theView().get());
}

int KPShapeBoxPainter::handleAtViewPoint(Point point) const {
  // The first match wins, so on a small box whose handles overlap, corners go before the fill
  // handle and the body comes last.
  for (const int corner : {kTopLeft, kBottomRight, kTopRight, kBottomLeft})
    if (isPointNearPoint2(point, getViewPointAtRotated(corner, true))) return corner;
  if (offersFillHandle() && isPointNearPoint2(point, getViewPointAtRotated(kFillHandle, true)))
    return kFillHandle;
  const Point c = viewPointOfLayerPoint(center_);
  const Point h3 = getViewPointAtRotated(kTopLeft, true);
  const plat::Size radius{std::abs(h3.x - c.x), std::abs(h3.y - c.y)};
  return isPointInRectRadiusAngle(point, c, radius, angle_) ? kBodyHandle : kNoHandle;
}

int KPShapeBoxPainter::startShapeAtViewPoint(Point point) {
  center_ = layerPointOfViewPoint(point);
  size_ = {0, 0};
  // Cancels the layer's own turn, so the new box starts upright on screen. It has no size yet;
  // returning the bottom right handle lets the same touch drag it out.
  angle_ = -getCurrentBlendInfo().angle;
  takeStyleFromStore(false);
  return kBottomRight;
}

// The touch moved onto the square through its farther coordinate, the
// corner opposite the held one staying fixed.
Point KPShapeBoxPainter::squaredTouch(Point touch) const {
  const Point m = viewPointOfLayerPoint(center_);
  const double beta = angle_ + getCurrentBlendInfo().angle;
  // Touch and fixed corner are turned into the box's axes, where the larger extent becomes the
  // side: for the bottom right handle, a corner at (0, 0) and a touch at (30, 50) give s = 50 and
  // the point (50, 50). It is then turned back about the same centre.
  const Point t = turned(touch, m, -beta);
  const Point o = turned(getViewPointAtRotated(oppositeCorner(currentControlPoint()), true), m, -beta);
  double s = 0;
  Point q;
  switch (currentControlPoint()) {
    case kTopLeft:
      s = std::max(o.x - t.x, o.y - t.y);
      q = {o.x - s, o.y - s};
      break;
    case kTopRight:
      s = std::max(t.x - o.x, o.y - t.y);
      q = {o.x + s, o.y - s};
      break;
    case kBottomRight:
      s = std::max(t.x - o.x, t.y - o.y);
      q = {o.x + s, o.y + s};
      break;
    default:
      s = std::max(o.x - t.x, t.y - o.y);
      q = {o.x - s, o.y + s};
      break;
  }
  return turned(q, m, beta);
}

void KPShapeBoxPainter::dragHandle(int handle, const ui::TouchList& touches) {
  const bool corner = handle >= kTopLeft && handle <= kBottomLeft;
  Point t = touchPoint(touches);
  if (corner && keepsSquare()) t = squaredTouch(t);
  const double beta = angle_ + getCurrentBlendInfo().angle;
  if (corner) {
    const Point o = getViewPointAtRotated(oppositeCorner(handle), true);
    // The fixed corner and the touch are the ends of the new diagonal, so their midpoint is the
    // new centre. Turning both back by the on-screen angle makes their differences the width and
    // height: (10, 10) and (50, 40) with no turn give centre (30, 25) and size 40 by 30. Dragging
    // past the fixed corner makes a difference negative.
    const Point m = midpoint(o, t);
    const Point to = turned(o, m, -beta);
    const Point tt = turned(t, m, -beta);
    double w = 0;
    double h = 0;
    switch (handle) {
      case kTopLeft:
        w = to.x - tt.x;
        h = to.y - tt.y;
        break;
      case kBottomRight:
        w = tt.x - to.x;
        h = tt.y - to.y;
        break;
      case kTopRight:
        w = tt.x - to.x;
        h = to.y - tt.y;
        break;
      default:
        w = to.x - tt.x;
        h = tt.y - to.y;
        break;
    }
    storeCornerDrag(m, w, h);
  } else if (handle == kBodyHandle) {
    const Point c = viewPointOfLayerPoint(center_);
    const Point now = touchPoint(touches);
    const Point before = previousTouchPoint(touches);
    // The corners must be read before the centre moves, as they derive from it. Distances have no
    // sign, so a size that a corner drag left negative becomes positive here.
    const Point c3 = getViewPointAtRotated(kTopLeft, true);
    const Point c4 = getViewPointAtRotated(kTopRight, true);
    const Point c5 = getViewPointAtRotated(kBottomRight, true);
    const Units u = layerUnits();
    setCenterView({static_cast<float>(c.x + now.x - before.x), static_cast<float>(c.y + now.y - before.y)});
    size_ = {oZUtility::distanceOfPointFromPoint(c3, c4) / u.top,
             oZUtility::distanceOfPointFromPoint(c4, c5) / u.side};
  }
}

void KPShapeBoxPainter::storeCornerDrag(Point centerView, double width, double height) {
  const Units u = layerUnits();
  setCenterView(centerView);
  size_ = {width / u.top, height / u.side};
}

void KPShapeBoxPainter::liftFromShape(const ui::TouchList&) {
  const int handle = currentControlPoint();
  const bool grabbed = handle == kBodyHandle || (handle >= kTopLeft && handle <= kBottomLeft);
  // Any movement on a corner or the body is a transform. Otherwise up to kTapMoves moves still
  // pass as a tap, which toggles the fill on its handle or accepts the shape on the body or
  // outside; a still tap on a corner does nothing.
  if (moveCount() > 0 && grabbed) {
    tellTransformed();
  } else if (moveCount() > kTapMoves) {
    // A drag that grabbed nothing.
  } else if (handle == kFillHandle) {
    setFill(!fill());
    if (const auto listener = delegate()) listener->shapeRenderChange(getCurrentShapeData());
  } else if (handle == kNoHandle || handle == kBodyHandle) {
    acceptShape();
    angle_ = 0;
  }
}

// ---- gestures

void KPShapeBoxPainter::moveShapeInView(Point delta) {
  const Point c = viewPointOfLayerPoint(center_);
  setCenterView({c.x + delta.x, c.y + delta.y});
}

// Scaling about the fingers moves the centre too: at factor 2 about (100, 100), a centre at (120,
// 100) goes to (140, 100). The size takes the bare factor, which needs no unit conversion.
void KPShapeBoxPainter::scaleShapeInView(double factor) {
  setCenterView(oZUtility::scalePointFromPointWithScale(viewPointOfLayerPoint(center_), gestureCenter(),
                                                        static_cast<float>(factor)));
  size_ = {size_.width * factor, size_.height * factor};
}

void KPShapeBoxPainter::turnShapeInView(double angle) {
  setCenterView(turned(viewPointOfLayerPoint(center_), gestureCenter(), angle));
  angle_ += angle;
}

// ---- handle icons

void KPShapeBoxPainter::drawBitmapOnContaxtAtPointOfRadiusWithAngle(const plat::graphics::Image& image,
                                                                    plat::graphics::GraphicsContext& context,
                                                                    Point point, float radius, float angle) {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // Moving the origin to the point before turning makes the icon rotate about its own middle; the
  // saver undoes both for later drawing.
  context.translateBy(point.x, point.y);
  context.rotateBy(angle);
  context.setAlpha(1);
  context.drawImage(image, {-radius, -radius, 2.0 * radius, 2.0 * radius},
                    plat::graphics::ImageRows::TopDown);
}

// Each name is tinted once and then kept. The returned reference outlives the lock because
// std::map does not move its entries on insertion and none is erased here.
const plat::graphics::Image& KPShapeBoxPainter::tintedHandleImage(const char* name) {
  static std::mutex mutex;
  static std::map<std::string, plat::graphics::Image> images;
  const std::lock_guard lock(mutex);
  auto found = images.find(name);
  if (found == images.end())
    found = images
                .emplace(name, oZUtility::imageNamedImageWithColor(
                                   name, oZSettings::getSettings().getSchemeColorPrimary()))
                .first;
  return found->second;
}
