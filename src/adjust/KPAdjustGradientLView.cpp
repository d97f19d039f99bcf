/*
 * Draws the gradient's two end points with a line between them and lets one finger drag either end
 * or the whole line. p1 and p2 are stored in layer coordinates while touches and drawing use view
 * coordinates, so points pass through toView() and toLayer(). The start of a touch decides in
 * mMovingPoint what is held; the moves act on it, store the points and report them through
 * publishParams(). The end of a touch gives the settled report.
 */
#include "adjust/KPAdjustGradientLView.h"

#include <cmath>

#include "adjust/KPLayerAdjustGradientL.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "features/KPToolViewDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;
using plat::graphics::Color;

namespace {

Point toView(Point layerPoint) {
  return KPDataUIInterface::getDataUIInterface()
      ->convertCurrentLayerPointToViewPoint(layerPoint)
      .value_or(layerPoint);
}

// Without a conversion the stored layer point is kept, rather than a view coordinate being saved
// as a layer one.
Point toLayer(Point viewPoint, Point unchanged) {
  return KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(viewPoint).value_or(
      unchanged);
}

}  // namespace

KPAdjustGradientLView::KPAdjustGradientLView(plat::Rect frame) : KPToolView(frame) {
  setBackgroundColor(Color::clear());
}

std::shared_ptr<KPLayerAdjustGradientL> KPAdjustGradientLView::currentGradient() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  return layer ? std::dynamic_pointer_cast<KPLayerAdjustGradientL>(layer->getAdjustment()) : nullptr;
}

// The grab distances are divided by this, so a zero or negative zoom becomes 1.
float KPAdjustGradientLView::zoomScale() {
  const float zoom = KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
  return zoom > 0 ? zoom : 1;
}

void KPAdjustGradientLView::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                  const plat::ui::Event&) {
  mTouchCount += int32_t(touches.size());
  const auto gradient = currentGradient();
  if (touches.empty() || !gradient) return;
  const Point at = touches.front()->locationInView(this);
  const Point a = toView(gradient->p1), b = toView(gradient->p2);
  const float d1 = oZUtility::distanceOfPointFromPoint(at, a);
  const float d2 = oZUtility::distanceOfPointFromPoint(at, b);
  const float z = zoomScale();
  mMovingPoint = kNothing;
  // Only the nearer end is tested, since if it is out of reach the other is too; a tie goes to p1.
  // Dividing by the zoom halves the reach at zoom 2.
  if (d1 <= d2) {
    if (d1 < kGrabRadius / z) mMovingPoint = kFirst;
  } else if (d2 < kGrabRadius / z) {
    mMovingPoint = kSecond;
  }
  if (mMovingPoint == kNothing) {
    // On the line the two distances add up to its length; off it they add up to more. For ends at
    // (0, 0) and (100, 0), a touch at (50, 10) gives 50 + 50 and hits with any positive slack,
    // while (50, 40) gives 64 + 64 and needs a slack above 28 after the zoom division.
    const int lenAB = int(oZUtility::distanceOfPointFromPoint(b, a));
    const int lenLA = int(d1);
    const int lenBL = int(d2);
    if (kLineSlack / z + lenAB > lenLA + lenBL) mMovingPoint = kBoth;
  }
  mLastPoint = at;
}

void KPAdjustGradientLView::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                  const plat::ui::Event&) {
  const auto gradient = currentGradient();
  if (mTouchCount >= 2 || touches.empty() || !gradient) return;
  const Point at = touches.front()->locationInView(this);
  Point a = toView(gradient->p1), b = toView(gradient->p2);
  if (mMovingPoint == kFirst) {
    a = at;
  } else if (mMovingPoint == kSecond) {
    b = at;
  } else if (mMovingPoint == kBoth) {
    // Both ends shift by the same step, so the line keeps its length and angle on screen: a finger
    // going from (10, 10) to (13, 14) adds (3, 4) to each.
    const double dx = at.x - mLastPoint.x, dy = at.y - mLastPoint.y;
    a = {a.x + dx, a.y + dy};
    b = {b.x + dx, b.y + dy};
  }
  gradient->p1 = toLayer(a, gradient->p1);
  gradient->p2 = toLayer(b, gradient->p2);
  mLastPoint = at;
  publishParams();
  setNeedsDisplay();
}

void KPAdjustGradientLView::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                                  const plat::ui::Event&) {
  mTouchCount = std::max(0, mTouchCount - int32_t(touches.size()));
  if (const auto host = delegate()) host->toolViewParamsChanged();
}

void KPAdjustGradientLView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
  if (const auto host = delegate()) host->toolViewParamsChanged();
}

void KPAdjustGradientLView::publishParams() {
  const double now = clockNow();
  const bool finalChange = oZAppData::getAppData()->featureSettings()->finalChange();
  // Clock seconds become milliseconds here. With an interval of 40, a move 25 ms after the last
  // report is stored and drawn but not reported; the next report or the end of the touch covers
  // it.
  if (!finalChange && (now - mLastPublishTime) * 1000 < minimumPublishIntervalMs()) return;
  mLastPublishTime = now;
  if (const auto host = delegate()) host->toolViewParamsChanging();
}

void KPAdjustGradientLView::draw(plat::graphics::GraphicsContext& context) {
  const auto gradient = currentGradient();
  if (!gradient) return;
  const Point a = toView(gradient->p1), b = toView(gradient->p2);
  drawLineOnContext(context, a, b, 1);
  drawFilledCircleOnContext(context, a, kHandleRadius);
  drawFilledCircleOnContext(context, b, kHandleRadius);
}

void KPAdjustGradientLView::drawLineOnContext(plat::graphics::GraphicsContext& context, Point from, Point to,
                                              double scale) const {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  plat::graphics::Path line;
  line.moveTo(from);
  line.lineTo(to);
  context.setStrokeColor(Color::black(0.3));
  context.setLineWidth(2 / scale);
  context.stroke(line);
  // The light line is half as wide as the dark one, which leaves a dark edge on both sides.
  context.setStrokeColor(Color::white(0.6));
  context.setLineWidth(1 / scale);
  context.stroke(line);
}

void KPAdjustGradientLView::drawFilledCircleOnContext(plat::graphics::GraphicsContext& context, Point at,
                                                      double radius) const {
  handledrawing::drawFilledHandle(context, at, radius);
}
