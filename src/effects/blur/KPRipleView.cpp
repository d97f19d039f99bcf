/*
 * Lets a finger drag the centre of the ripple and publishes it along with the store's values.
 * Touches are converted to layer fractions and applied as offsets, so the drag can start anywhere
 * without the ring jumping to the finger. During the drag the store is marked as not final;
 * lifting or cancelling marks it final again and publishes once more. Drawing converts the centre
 * back to view coordinates, which is why a zoom only needs a redraw.
 */
#include "effects/blur/KPRipleView.h"

#include <cmath>

#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

using plat::Point;

namespace {

std::optional<Point> layerPointOf(const plat::ui::TouchList& touches, const plat::ui::View* view) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (touches.empty() || !ui) return std::nullopt;
  return ui->convertViewPointToCurrentLayerPoint(touches.front()->locationInView(view));
}

}  // namespace

KPRipleView::KPRipleView(plat::Rect frame)
    : KPColorToolView(frame, {"rippleFrequency", "rippleAmplitude", "rippleAspect"}, true,
                      &oZFeatureSettingsStore::resetRipple) {}

void KPRipleView::layoutSubviews() {
  KPColorToolView::layoutSubviews();
  setNeedsDisplay();
  publishParams();
}

plat::Value::Dictionary KPRipleView::extraParams() const {
  plat::Value::Dictionary params;
  params.set("rippleCenterX", plat::Value(double(float(mCenterPoint.x))));
  params.set("rippleCenterY", plat::Value(double(float(mCenterPoint.y))));
  return params;
}

void KPRipleView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mMoveCount = 0;
  if (const auto point = layerPointOf(touches, this)) mLastTouchPoint = *point;
}

void KPRipleView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  // A second finger leaves the centre and the last touch point as they are.
  if (event.allTouches().size() >= 2) return;
  const auto point = layerPointOf(touches, this);
  if (!point) return;
  if (std::hypot(point->x - mLastTouchPoint.x, point->y - mLastTouchPoint.y) < kMinMove) return;
  // The first six counted moves return here with mLastTouchPoint still at touch-down. If the touch
  // began at x 0.40 and the seventh counted move is at 0.46, the centre goes from 0.50 to 0.56 in
  // one step.
  if (mMoveCount++ < kStillMoves) return;
  mCenterPoint = {mCenterPoint.x + point->x - mLastTouchPoint.x,
                  mCenterPoint.y + point->y - mLastTouchPoint.y};
  mLastTouchPoint = *point;
  setNeedsDisplay();
  // Must come before publishParams, so that the publish sees a passing change.
  oZAppData::getAppData()->featureSettings()->setFinalChange(false);
  publishParams();
}

void KPRipleView::touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  publishParams();
}

void KPRipleView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  setNeedsDisplay();
  // A cancelled touch keeps the centre where the drag left it, but still has to end the non-final
  // state set while moving.
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  publishParams();
}

void KPRipleView::draw(plat::graphics::GraphicsContext& context) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const int index = oZAppData::getAppData()->layerStack().currentLayerIndex();
  const auto at = ui->convertLayerPointToViewPointForLayer(mCenterPoint, index);
  if (!at) return;
  const auto ring = plat::graphics::Path::ellipseInRect(
      {at->x - kRingRadius, at->y - kRingRadius, 2 * kRingRadius, 2 * kRingRadius});
  // The saver restores the context's colour and line width on return. The wider half-black stroke
  // goes under the thin white one, leaving a dark edge that keeps the ring visible on bright
  // images.
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(plat::graphics::Color::black(0.5));
  context.setLineWidth(2);
  context.stroke(ring);
  context.setStrokeColor(plat::graphics::Color::white(1));
  context.setLineWidth(1);
  context.stroke(ring);
}
