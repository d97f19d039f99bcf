/*
 * Keeps the geometry of a two-sided linear gradient mask, hands it to the fragment shader and
 * draws its guide lines. Drags and pinches arrive through hooks of the gradient base class, which
 * holds the centre, the two ends and the radii; this class adds the rotation angle and refreshes
 * it after each change. uniforms() turns that state into the shader's block, and the overlay draws
 * from the same points.
 */
#include "masks/oZMaskBiLinear.h"

#include <algorithm>
#include <cmath>

#include "core/oZUtility.h"
#include "platform/graphics/GraphicsContext.h"

using plat::Point;

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kHandleRadius = 8;

}  // namespace

oZMaskBiLinear::oZMaskBiLinear()
    : oZMaskGradientTool("MaskBiLinearGradient", "mask_bilinear_gradient_fragment_shader") {}

void oZMaskBiLinear::initTool() {
  // A target that already exists is kept, so a repeated call does no work.
  if (!mRenderTarget) setUpTargetAndPass(0);
}

// ---- Geometry ----

void oZMaskBiLinear::updateRotationAngle() {
  // With y pointing down, A straight above the centre gives pi - atan2(0, negative) = 0, and A to
  // the right gives pi - pi/2, a quarter turn clockwise.
  mRotationAngle =
      kPi - std::atan2(float(mEndPoints[0].x - mCenterPoint.x), float(mEndPoints[0].y - mCenterPoint.y));
}

// Handles win over the band. Elsewhere the point is turned back by the angle, so that A lies above
// the centre and comparing y is enough. With A at 100, the centre at 200 and B at 300, a point at
// 150 gives kInner (A's side), one at 250 kOuter (B's side), and one at 200 or 320 nothing.
int oZMaskBiLinear::actionTypeAt(Point point) const {
  if (const int handle = endHandleAtTargetPixels(point); handle != kNothing) return handle;
  const Point c = toViewUnits(mCenterPoint);
  const auto turned = [&](Point p) {
    return oZUtility::rotatePointWithMidPointWithAngle(toViewUnits(p), c, -mRotationAngle).y;
  };
  const double a = turned(mEndPoints[0]), b = turned(mEndPoints[1]), t = turned(point);
  if (c.y < t && t < b) return kOuter;
  if (t < c.y && a < t) return kInner;
  return kNothing;
}

void oZMaskBiLinear::moveActionBy(int action, Point point, Point) {
  // The inner distance from A's side (3) or B's (4): the finger's change of
  // distance from the far end.
  const bool fromA = action == kInner;
  const Point far = mEndPoints[fromA ? 1 : 0];
  const Point own = mEndPoints[fromA ? 0 : 1];
  // Measuring from the far end makes an outward drag positive on both sides: from 0.30 to 0.35
  // away gives +0.05.
  const double delta = oZUtility::distanceOfPointFromPoint(far, point) -
                       oZUtility::distanceOfPointFromPoint(far, mLastTouchPoint);
  moveInnerRadius(delta, oZUtility::distanceOfPointFromPoint(mCenterPoint, own));
}

void oZMaskBiLinear::afterMove(int action) {
  updateRotationAngle();
  if (action == kEndA || action == kEndB) renormaliseRadii();
}

void oZMaskBiLinear::afterPinch() {
  updateRotationAngle();
  renormaliseRadii();
}

void oZMaskBiLinear::rotateBy(double delta) {
  oZMaskGradientTool::rotateBy(delta);
  // Added up rather than derived again, so the angle can leave the range of one turn until
  // updateRotationAngle next runs.
  mRotationAngle += float(delta);
}

oZBiLinearGradientUniforms oZMaskBiLinear::uniforms() const {
  const plat::Size size = targetSize();
  // Distances are expressed in target widths, so y is squeezed about the middle by the aspect. On
  // a 2000 x 1000 target a centre y of 1.0 becomes 0.75, and an end 250 pixels from the centre
  // gives an outer distance of 0.125.
  const double a = size.width / size.height;
  const double d = std::hypot((mEndPoints[0].x - mCenterPoint.x) * size.width,
                              (mEndPoints[0].y - mCenterPoint.y) * size.height);
  oZBiLinearGradientUniforms block;
  block.centre[0] = float(mCenterPoint.x);
  block.centre[1] = float((mCenterPoint.y - 0.5) / a + 0.5);
  block.outerDistance = float(d / size.width);
  // The inner distance is the same share of the outer one as the radii have; an outer radius of 0
  // would divide by zero, so it gives 0.
  block.innerDistance = mOuterRadius > 0 ? float(mInnerRadius * (d / size.width) / mOuterRadius) : 0.0f;
  block.inverseAspect = float(1 / a);
  block.angle = -mRotationAngle;
  return block;
}

bool oZMaskBiLinear::renderMask() {
  const oZBiLinearGradientUniforms block = uniforms();
  renderUniforms(&block, sizeof(block));
  return true;
}

// ---- Touches ----

void oZMaskBiLinear::touchesEndedAndTouches(Point point, long touches) {
  countTouchesEnded(touches);
  mActionType = kNothing;
  const auto viewPoint = viewPointOf(point);
  // A false result from the tap handler skips the button update; a point without a view position
  // skips the taps but still updates the buttons.
  if (viewPoint && !handleTapsAtEndOfTouch(*viewPoint, mGradientCreated)) return;
  requestButtonUpdate();
}

void oZMaskBiLinear::touchesCancelledAndTouches(Point, long) {
  countTouchesCancelled();
  mActionType = kNothing;
  // A gradient that already exists survives a cancelled touch.
  if (!mGradientCreated) mPointsAdded = false;
}

// ---- Overlay ----

void oZMaskBiLinear::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(
    plat::graphics::GraphicsContext& context, plat::Size drawScale, float, plat::Size canvasSize) {
  if (!mGradientCreated || !gesturesEnabled()) return;
  const plat::Size size = targetSize();
  const auto onCanvas = [&](Point p) {
    return Point{p.x * size.width * drawScale.width, p.y * size.height * drawScale.height};
  };
  const Point c = onCanvas(mCenterPoint), a = onCanvas(mEndPoints[0]), b = onCanvas(mEndPoints[1]);
  const double outer = oZUtility::distanceOfPointFromPoint(a, c);
  const double m = std::max(canvasSize.width, canvasSize.height);
  // Four parallel lines, two on each side, laid out level and then turned about the centre. At an
  // inner ratio of 0 the inner pair falls together on the centre line.
  for (const double distance : {outer * innerRatio(), outer}) {
    for (const double side : {-distance, distance}) {
      plat::graphics::Path line;
      line.moveTo(oZUtility::rotatePointWithMidPointWithAngle({c.x - m, c.y + side}, c, mRotationAngle));
      line.lineTo(oZUtility::rotatePointWithMidPointWithAngle({c.x + m, c.y + side}, c, mRotationAngle));
      strokeFigurePath(context, line, 0.6);
    }
  }
  for (const Point handle : {c, a, b}) drawHandleOnContext(context, handle, kHandleRadius, true);
}
