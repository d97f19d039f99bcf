/*
 * Lets one finger drag the end points of a linear gradient over the canvas. The points live in the
 * feature store in layer coordinates; they are converted to view coordinates to hit-test, move and
 * draw, and converted back to be stored. A touch down picks the target, and later moves act on it
 * until the next touch down picks again. A move stores the points before it publishes, because
 * addShapeParams reads them from the store.
 */
#include "effects/stylise/KPLinearGradientView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

float distance(Point a, Point b) {
  return float(std::hypot(a.x - b.x, a.y - b.y));
}

// Without the interface, or when the conversion yields nothing, the layer point comes back
// unconverted.
Point toView(Point layerPoint) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->convertCurrentLayerPointToViewPoint(layerPoint).value_or(layerPoint) : layerPoint;
}

}  // namespace

KPLinearGradientView::KPLinearGradientView(plat::Rect frame)
    : KPGradientToolView(frame, "gradientL", false) {}

Point KPLinearGradientView::viewPoint1() const {
  return toView(store()->gradientPoint1());
}

Point KPLinearGradientView::viewPoint2() const {
  return toView(store()->gradientPoint2());
}

KPLinearGradientView::Target KPLinearGradientView::targetAt(Point t) const {
  const Point p1 = viewPoint1(), p2 = viewPoint2();
  const float d1 = distance(t, p1), d2 = distance(t, p2);
  const auto ui = KPDataUIInterface::getDataUIInterface();
  // Grab distances are divided by the zoom, so at zoom 2 an end is caught within 15 view points
  // instead of 30. On equal distances point 1 wins.
  const double zoom = ui ? ui->zoomInfo().zoomScale : 0;
  if (d1 <= d2 && d1 < kHandleGrab / zoom) return kPoint1;
  if (d1 > d2 && d2 < kHandleGrab / zoom) return kPoint2;
  const double line = std::floor(distance(p2, p1));
  const double around = std::floor(distance(t, p1)) + std::floor(distance(p2, t));
  return kLineGrab / zoom + line > around ? kLine : kNone;
}

void KPLinearGradientView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  if (touches.empty()) return;
  mLastPoint = touches.front()->locationInView(this);
  mTarget = targetAt(mLastPoint);
}

void KPLinearGradientView::storeViewPoints(Point p1, Point p2) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const auto l1 = ui->convertViewPointToCurrentLayerPoint(p1);
  const auto l2 = ui->convertViewPointToCurrentLayerPoint(p2);
  // Both conversions must succeed before either point is stored, so a failure cannot leave just
  // one end moved.
  if (!l1 || !l2) return;
  store()->setGradientPoint1(*l1);
  store()->setGradientPoint2(*l2);
}

void KPLinearGradientView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount >= 2 || touches.empty()) return;
  const Point t = touches.front()->locationInView(this);
  Point p1 = viewPoint1(), p2 = viewPoint2();
  if (mTarget == kPoint1) {
    p1 = t;
  } else if (mTarget == kPoint2) {
    p2 = t;
  } else if (mTarget == kLine) {
    // The shift runs from the previous move, as mLastPoint advances each time; the points come
    // fresh from the store, where the shifts add up.
    const Point shift{t.x - mLastPoint.x, t.y - mLastPoint.y};
    p1 = {p1.x + shift.x, p1.y + shift.y};
    p2 = {p2.x + shift.x, p2.y + shift.y};
  }
  storeViewPoints(p1, p2);
  mLastPoint = t;
  publishParams();
  setNeedsDisplay();
}

void KPLinearGradientView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Held at 0 because a cancel clears the whole count, whatever number of touches it reports.
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
}

void KPLinearGradientView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
}

void KPLinearGradientView::addShapeParams(plat::Value::Dictionary& params) const {
  const Point p1 = store()->gradientPoint1(), p2 = store()->gradientPoint2();
  params.set(key("Point1X"), plat::Value(p1.x));
  params.set(key("Point1Y"), plat::Value(p1.y));
  params.set(key("Point2X"), plat::Value(p2.x));
  params.set(key("Point2Y"), plat::Value(p2.y));
}

void KPLinearGradientView::draw(plat::graphics::GraphicsContext& context) {
  const Point p1 = viewPoint1(), p2 = viewPoint2();
  plat::graphics::Path line;
  line.moveTo(p1);
  line.lineTo(p2);
  strokeTwice(context, line, 0.6);
  handledrawing::drawFilledHandle(context, p1, kHandleRadius);
  handledrawing::drawFilledHandle(context, p2, kHandleRadius);
}
