/*
 * Turns a one-finger drag into a blur step and draws it as an arrow. The store holds the lasting
 * value: a drag writes the tip into it as a step and publishes, and layout rebuilds the arrow from
 * it. seedFromStore and storeStep are inverses, so their scale factors must change together.
 */
#include "effects/blur/KPMotionLinearView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPMotionLinearView::KPMotionLinearView(plat::Rect frame) : KPToolView(frame) {
  seedFromStore();
}

KPMotionLinearView::~KPMotionLinearView() {
  store()->resetMotionLinear();
}

// The tip lies opposite the step, hence the minus sign. In a 400 x 600 view R is 200 and the
// centre (200, 300); a step of (-0.005, 0) gives an offset of 100 and a tip at (300, 300).
void KPMotionLinearView::seedFromStore() {
  const plat::Size size = bounds().size;
  mRadiusForMaxBlur = float(std::min(size.width, size.height) * 0.5);
  mCurrentCenter = {size.width * 0.5, size.height * 0.5};
  const float dx = store()->motionLinearDeltaStepX() * -100 * mRadiusForMaxBlur;
  const float dy = store()->motionLinearDeltaStepY() * -100 * mRadiusForMaxBlur;
  mDirectionPoint = {mCurrentCenter.x + double(dx), mCurrentCenter.y + double(dy)};
}

// The step is relative to the view's size, so new bounds need a new radius, centre and tip.
void KPMotionLinearView::layoutSubviews() {
  KPToolView::layoutSubviews();
  seedFromStore();
  setNeedsDisplay();
}

void KPMotionLinearView::storeStep() {
  // A view without area has no radius to divide by; the stored step is left alone.
  if (mRadiusForMaxBlur <= 0) return;
  const double r = mRadiusForMaxBlur;
  // Reverses the seeding: a tip at (300, 300) around (200, 300) with R 200 gives -100 / 200 / 100
  // = -0.005.
  store()->setMotionLinearDeltaStepX(float((mCurrentCenter.x - mDirectionPoint.x) / r / 100));
  store()->setMotionLinearDeltaStepY(float((mCurrentCenter.y - mDirectionPoint.y) / r / 100));
}

void KPMotionLinearView::publishParams() {
  plat::Value::Dictionary extra;
  extra.set("motionLinearIsForeground", plat::Value(store()->motionLinearIsForeground() ? 1.0 : 0.0));
  publishStoreKeys({"motionLinearDeltaStepX", "motionLinearDeltaStepY"}, extra);
}

void KPMotionLinearView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
}

void KPMotionLinearView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount >= 2 || touches.empty()) return;
  mDirectionPoint = touches.front()->locationInView(this);
  storeStep();
  setNeedsDisplay();
  // Marks the drag as provisional before publishing; lifting the finger or a cancel makes it
  // final.
  store()->setFinalChange(false);
  publishParams();
}

void KPMotionLinearView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  store()->setFinalChange(true);
  publishParams();
}

// A cancel keeps the dragged step and publishes it as final; it does not go back to the step from
// before the drag.
void KPMotionLinearView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
  store()->setFinalChange(true);
  publishParams();
}

void KPMotionLinearView::draw(plat::graphics::GraphicsContext& context) {
  plat::graphics::Path shaft;
  shaft.moveTo(mCurrentCenter);
  shaft.lineTo(mDirectionPoint);
  KPGradientToolView::strokeTwice(context, shaft, 0.6);
  handledrawing::drawFilledHandle(context, mCurrentCenter, kKnobRadius);
  const double length =
      std::hypot(mCurrentCenter.x - mDirectionPoint.x, mCurrentCenter.y - mDirectionPoint.y);
  // With the tip on the centre there is no direction for the arrowhead, and the division below
  // would be by zero.
  if (length <= 0) return;
  // The point kWingLength back from the tip along the shaft. For a tip at (300, 300) and centre
  // (200, 300) it is (286, 300); turning it 45 degrees either way about the tip gives the two wing
  // ends.
  const Point back{mDirectionPoint.x + (mCurrentCenter.x - mDirectionPoint.x) * kWingLength / length,
                   mDirectionPoint.y + (mCurrentCenter.y - mDirectionPoint.y) * kWingLength / length};
  plat::graphics::Path head;
  head.moveTo(oZUtility::rotatePointWithMidPointWithAngle(back, mDirectionPoint, float(M_PI / 4)));
  head.lineTo(mDirectionPoint);
  head.lineTo(oZUtility::rotatePointWithMidPointWithAngle(back, mDirectionPoint, float(-M_PI / 4)));
  KPGradientToolView::strokeTwice(context, head, 0.6);
}
