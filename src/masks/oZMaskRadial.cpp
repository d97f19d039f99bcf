/*
 * Handles a radial gradient mask given by a centre, two end points and an inner radius, all in
 * normalised coordinates. A touch is matched to a part of the figure, moving that part changes the
 * geometry, and uniforms() turns the result into the block that the shader pass draws with. Hit
 * tests and the overlay convert the points first, so that distances are measured in the units the
 * user sees.
 */
#include "masks/oZMaskRadial.h"

#include <algorithm>
#include <cmath>

#include "core/oZUtility.h"
#include "platform/graphics/GraphicsContext.h"

using plat::Point;

namespace {

constexpr double kHandleRadius = 8;

}  // namespace

oZMaskRadial::oZMaskRadial()
    : oZMaskGradientTool("MaskRadialGradient", "mask_radial_gradient_fragment_shader") {}

void oZMaskRadial::initTool() {
  // An existing target is kept, so calling this again does not set the tool up twice.
  if (!mRenderTarget) setUpTargetAndPass(0);
}

// ---- Geometry ----

int oZMaskRadial::actionTypeAt(Point point) const {
  const Point c = toViewUnits(mCenterPoint), q = toViewUnits(point);
  const auto near = [&](Point p) {
    return oZUtility::distanceOfPointFromPoint(toViewUnits(p), q) < kGripRadius;
  };
  // The handles are tested before the areas, because each point off the ring also counts as inside
  // or outside it. Where grips overlap, the second end wins over the first, and both win over the
  // centre. A point exactly on the ring, away from the handles, gives kNothing.
  if (near(mEndPoints[1])) return kEndB;
  if (near(mEndPoints[0])) return kEndA;
  if (near(mCenterPoint)) return kWhole;
  const float inside = oZUtility::distanceOfPointFromPoint(q, c);
  const float ring = oZUtility::distanceOfPointFromPoint(toViewUnits(mEndPoints[0]), c);
  if (inside < ring) return kInner;
  if (inside > ring) return kOuter;
  return kNothing;
}

void oZMaskRadial::moveActionBy(int action, Point point, Point) {
  const double radius = oZUtility::distanceOfPointFromPoint(mCenterPoint, mEndPoints[0]);
  // The change in the finger's distance from the centre, so moving around the centre changes
  // nothing.
  const double delta = oZUtility::distanceOfPointFromPoint(mCenterPoint, point) -
                       oZUtility::distanceOfPointFromPoint(mCenterPoint, mLastTouchPoint);
  if (action == kInner) {
    moveInnerRadius(delta, radius);
  } else if (action == kOuter && radius > 0) {
    // The ring follows the finger but never collapses through the centre.
    const double scale = std::max(radius + delta, kMinOuterRadius) / radius;
    for (auto& end : mEndPoints)
      end = oZUtility::scalePointFromPointWithScale(end, mCenterPoint, float(scale));
  }
}

void oZMaskRadial::afterMove(int action) {
  if (action == kEndA || action == kEndB) renormaliseRadii();
}

oZRadialGradientUniforms oZMaskRadial::uniforms() const {
  const plat::Size size = targetSize();
  const double a = size.width / size.height;
  const double d = std::hypot((mEndPoints[0].x - mCenterPoint.x) * size.width,
                              (mEndPoints[0].y - mCenterPoint.y) * size.height);
  oZRadialGradientUniforms block;
  block.centre[0] = float(mCenterPoint.x);
  block.centre[1] = float(mCenterPoint.y);
  // This comes to d divided by the height. On an 800 by 400 target with the end 200 pixels from
  // the centre, a is 2 and d / width is 0.25, so the outer radius is 0.5.
  block.outerRadius = float(a * (d / size.width));
  // The inner radius keeps its share of the outer one: 0.1 of 0.25 with an outer result of 0.5
  // gives 0.2. A zero outer radius gives 0 instead of a division by zero.
  block.innerRadius = mOuterRadius > 0 ? float(mInnerRadius * (d / size.width) / mOuterRadius * a) : 0.0f;
  block.aspect = float(a);
  return block;
}

bool oZMaskRadial::renderMask() {
  const oZRadialGradientUniforms block = uniforms();
  renderUniforms(&block, sizeof(block));
  return true;
}

// ---- Touches ----

void oZMaskRadial::touchesEndedAndTouches(Point point, long touches) {
  countTouchesEnded(touches);
  const auto viewPoint = viewPointOf(point);
  // When the tap handler returns false the method stops here, and the action and the buttons are
  // left as they are.
  if (viewPoint && !handleTapsAtEndOfTouch(*viewPoint, mPointsAdded && mGradientCreated)) return;
  mActionType = kNothing;
  // Points placed by a touch that created no gradient do not count, so the next touch starts over.
  if (!mGradientCreated) mPointsAdded = false;
  requestButtonUpdate();
}

void oZMaskRadial::touchesCancelledAndTouches(Point, long) {
  countTouchesCancelled();
  mActionType = kNothing;
  if (!mGradientCreated) mPointsAdded = false;
}

// ---- Overlay ----

void oZMaskRadial::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                                    plat::Size drawScale, float, plat::Size) {
  if (!mGradientCreated || !gesturesEnabled()) return;
  const plat::Size size = targetSize();
  const auto onCanvas = [&](Point p) {
    return Point{p.x * size.width * drawScale.width, p.y * size.height * drawScale.height};
  };
  const Point c = onCanvas(mCenterPoint);
  // Measured after conversion to the canvas, so the circle passes through the first end point as
  // drawn. The inner circle is a share of this radius, while the centre handle keeps a fixed size.
  const double outer = oZUtility::distanceOfPointFromPoint(onCanvas(mEndPoints[0]), c);
  drawHandleOnContext(context, c, outer, false);
  drawHandleOnContext(context, c, outer * innerRatio(), false);
  drawHandleOnContext(context, c, kHandleRadius, true);
}
