/*
 * Holds a gradient as two end points in layer fractions and turns touches and two-finger gestures
 * into new positions for them. Touch-down chooses what is dragged, each accepted move applies its
 * delta to that and queues a render task, and derived tools add their own actions through
 * actionTypeAt, moveActionBy and the after-hooks. Touches change nothing until set-up has produced
 * both the target and the pipeline. mCenterPoint has to stay the midpoint of the ends, because
 * mirroring, pinch and rotation all work about it.
 */
#include "masks/oZMaskGradientTool.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskFigurePass.h"
#include "masks/oZMaskToolDelegate.h"

using plat::Point;

namespace {

constexpr float kPi = 3.1415927f;

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

}  // namespace

oZMaskGradientTool::oZMaskGradientTool(std::string label, std::string fragmentFunction)
    : fragmentFunction_(std::move(fragmentFunction)),
      pass_(std::make_unique<oZMaskFigurePass>(std::move(label))) {}

oZMaskGradientTool::~oZMaskGradientTool() = default;

void oZMaskGradientTool::setEndPoints(Point a, Point b) {
  mEndPoints = {a, b};
  mCenterPoint = midpoint(a, b);
}

// ---- Set-up and rendering ----

void oZMaskGradientTool::setUpTargetAndPass(int maxSide) {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return;
  const plat::Size size = layer->image()->size();
  mRenderTarget = installTargetWithMaxSide(maxSide > 0 ? maxSide : int(std::max(size.width, size.height)));
  pass_->buildWithFunctions("mask_gradient_vertex_shader", fragmentFunction_);
}

bool oZMaskGradientTool::isSetUp() const {
  return mRenderTarget && pass_->hasPipeline();
}

void oZMaskGradientTool::renderUniforms(const void* bytes, size_t length) {
  pass_->renderOnTarget(mRenderTarget, bytes, length);
}

plat::Size oZMaskGradientTool::targetSize() const {
  return mRenderTarget ? mRenderTarget->size() : plat::Size{1, 1};
}

void oZMaskGradientTool::forgetFigure(bool accepted) {
  mGradientCreated = false;
  // With the points forgotten, the next touch-down places a new middle instead of hit-testing the
  // old handles.
  if (accepted) mPointsAdded = false;
}

// ---- Hit tests ----

int oZMaskGradientTool::endHandleAtTargetPixels(Point point) const {
  const plat::Size size = targetSize();
  const auto host = delegate();
  const float ratio = host ? host->getFGPixelToScreenPixelRatio() : 1.0f;
  const auto pixels = [&](Point p) { return Point{p.x * size.width, p.y * size.height}; };
  // Target pixels divided by the ratio are compared with the grip radius of 40: at a ratio of 2, a
  // touch 70 target pixels away counts as 35 and hits.
  const auto near = [&](Point p) {
    return oZUtility::distanceOfPointFromPoint(pixels(p), pixels(point)) / (ratio > 0 ? ratio : 1) <
           kGripRadius;
  };
  // The order matters where handles overlap: on a short gradient B wins over A, and both win over
  // the middle.
  if (near(mEndPoints[1])) return kEndB;
  if (near(mEndPoints[0])) return kEndA;
  if (near(midpoint(mEndPoints[0], mEndPoints[1]))) return kWhole;
  return kNothing;
}

Point oZMaskGradientTool::toViewUnits(Point point) const {
  const plat::Size size = targetSize();
  const auto host = delegate();
  const plat::Size scale = host ? host->getSceenScale() : plat::Size{1, 1};
  return {point.x * size.width * scale.width, point.y * size.height * scale.height};
}

// ---- Radii ----

void oZMaskGradientTool::moveInnerRadius(double delta, double distance) {
  // Written as a negation so that a NaN distance is turned away along with zero and negative ones.
  if (!(distance > 0)) return;
  // With radii 0.2 and 0.3, a delta of 10 at distance 100 adds 0.03 and gives 0.23.
  mInnerRadius = std::clamp(float(mInnerRadius + delta * mOuterRadius / distance), 0.0f, mOuterRadius);
}

void oZMaskGradientTool::renormaliseRadii() {
  if (mOuterRadius <= 0) return;
  // The inner radius must be scaled before the outer is overwritten; 0.2 and 0.3 become about
  // 0.0067 and 0.01, the same ratio.
  mInnerRadius = mInnerRadius * kNormalOuterRadius / mOuterRadius;
  mOuterRadius = kNormalOuterRadius;
}

// ---- Touches ----

void oZMaskGradientTool::touchesBeganAndTouches(Point point, long touches) {
  // Counting comes first in the condition, so fingers are counted even while the tool is not set
  // up.
  if (!countTouchesBegan(touches) || !isSetUp()) return;
  if (mPointsAdded) {
    mActionType = actionTypeAt(point);
  } else {
    mCenterPoint = point;
    mEndPoints = {point, point};
    mActionType = kEndB;
  }
  mLastTouchPoint = point;
  mLastPoint = point;
  mMoveCount = 0;
  mLastTapBeginTime = now();
  mPointsAdded = true;
}

void oZMaskGradientTool::touchesMovedAndTouches(Point point, long) {
  if (multipleTouches() || mActionType <= kNothing || point == mLastPoint || !isSetUp()) return;
  ++mMoveCount;
  mLastPoint = point;
  const Point delta{point.x - mLastTouchPoint.x, point.y - mLastTouchPoint.y};
  switch (mActionType) {
    case kEndA:
    case kEndB: {
      const size_t dragged = mActionType == kEndA ? 0 : 1;
      mEndPoints[dragged] = {mEndPoints[dragged].x + delta.x, mEndPoints[dragged].y + delta.y};
      // A half turn about the unchanged centre mirrors the dragged end: with the centre at (0.5,
      // 0.5), B at (0.7, 0.6) puts A at (0.3, 0.4).
      mEndPoints[1 - dragged] =
          oZUtility::rotatePointWithMidPointWithAngle(mEndPoints[dragged], mCenterPoint, kPi);
      mGradientCreated = true;
      break;
    }
    case kWhole:
      for (auto& end : mEndPoints) end = {end.x + delta.x, end.y + delta.y};
      break;
    default:
      moveActionBy(mActionType, point, delta);
      break;
  }
  setGesturesEnabled(true);
  // Recomputed before afterMove, so the hook sees a centre that matches the moved ends.
  mCenterPoint = midpoint(mEndPoints[0], mEndPoints[1]);
  afterMove(mActionType);
  mLastTouchPoint = point;
  setCurrentTask(kTaskRender);
}

// ---- Gestures ----

void oZMaskGradientTool::pinchBy(double factor) {
  for (auto& end : mEndPoints)
    end = oZUtility::scalePointFromPointWithScale(end, mCenterPoint, float(factor));
  mCenterPoint = midpoint(mEndPoints[0], mEndPoints[1]);
  afterPinch();
}

void oZMaskGradientTool::rotateBy(double delta) {
  for (auto& end : mEndPoints)
    end = oZUtility::rotatePointWithMidPointWithAngle(end, mCenterPoint, float(delta));
}

void oZMaskGradientTool::panBy(Point viewDelta) {
  // Converting both the view origin and the delta and subtracting cancels the offset of the
  // mapping, leaving only the displacement.
  const auto origin = layerPointOf({0, 0});
  const auto moved = layerPointOf(viewDelta);
  if (!origin || !moved) return;
  const Point delta{float(moved->x - origin->x), float(moved->y - origin->y)};
  for (auto& end : mEndPoints) end = {end.x + delta.x, end.y + delta.y};
  mCenterPoint = midpoint(mEndPoints[0], mEndPoints[1]);
}
