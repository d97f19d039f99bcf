/*
 * Turns one finger's movement into moves of a handle and publishes the changed parameters. The
 * touch handlers share a count of fingers down: began adds to it, ended subtracts, and a move is
 * ignored while it is two or more. The store's finalChange flag is set before publishing, to false
 * during a drag and to true when a touch ends or is cancelled.
 */
#include "effects/light/KPShadowEffectView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/Touch.h"
#include "uikit/KPHandleDrawing.h"

KPShadowEffectView::KPShadowEffectView(plat::Rect frame, std::vector<std::string_view> keys, Reset reset)
    : KPColorToolView(frame, std::move(keys), true, reset) {
  setBackgroundColor(plat::graphics::Color::clear());
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
}

void KPShadowEffectView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
}

void KPShadowEffectView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount >= 2 || touches.empty()) return;
  const auto& touch = touches.front();
  const plat::Point now = touch->locationInView(this), before = touch->previousLocationInView(this);
  dragHandleBy({now.x - before.x, now.y - before.y});
  setNeedsDisplay();
  oZAppData::getAppData()->featureSettings()->setFinalChange(false);
  publishParams();
}

void KPShadowEffectView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Clamped because a cancel zeroes the count, and an end arriving after it would take it below
  // zero.
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  finishTouch();
}

void KPShadowEffectView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
  finishTouch();
}

void KPShadowEffectView::finishTouch() {
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  publishParams();
}

void KPShadowEffectView::drawKnob(plat::graphics::GraphicsContext& context, plat::Point at) {
  handledrawing::drawFilledHandle(context, at, kKnobRadius);
}
