/*
 * Lets touches and gestures edit a circle whose centre the store keeps in layer coordinates and
 * whose radius it keeps in widths of the image on screen. Handlers read the circle back from the
 * store, apply the step since the last event and write it back, then ask for a redraw and publish.
 * The store is thus the one copy of the circle, and the last location, scale and translation must
 * be carried forward with each step. The touch and gesture counts feed the updating flag that
 * extraParams adds. Canvas mode hides the circle and hands interaction to the canvas below.
 */
#include "colortools/KPTargetedAdjustView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "core/oZWeakTimer.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;
using plat::graphics::Color;
using plat::ui::GestureState;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPTargetedAdjustView::KPTargetedAdjustView(plat::Rect frame)
    : KPColorToolView(frame, {"targetedAdjustCenterX", "targetedAdjustCenterY", "targetedAdjustRadius"}, true,
                      &oZFeatureSettingsStore::resetTargetedAdjust) {
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
}

// The timer repeats, so it is stopped here and not left to fire on after the view is gone.
KPTargetedAdjustView::~KPTargetedAdjustView() {
  if (mTimer) mTimer->invalidate();
}

// Recognizers and timer are set up here and not in the constructor because shared_from_this needs
// a shared_ptr that already owns the view.
void KPTargetedAdjustView::didMake() {
  KPColorToolView::didMake();
  setupGestureRecognizers();
  mTimer = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
      kRefreshInterval, std::static_pointer_cast<KPTargetedAdjustView>(shared_from_this()),
      &KPTargetedAdjustView::updateHighResPreview, plat::Value(), true);
}

void KPTargetedAdjustView::setupGestureRecognizers() {
  // The view owns the recognizers and they own these callbacks, so a strong pointer in a callback
  // would keep the view alive in a cycle.
  const std::weak_ptr<KPTargetedAdjustView> weakSelf =
      std::static_pointer_cast<KPTargetedAdjustView>(shared_from_this());
  mPinch = plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<plat::ui::PinchGestureRecognizer&>(recognizer));
  });
  mPan = plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<plat::ui::PanGestureRecognizer&>(recognizer));
  });
  mPan->setMinimumNumberOfTouches(2);
  mPan->setMaximumNumberOfTouches(2);
  const std::shared_ptr<plat::ui::GestureRecognizerDelegate> self = weakSelf.lock();
  mPinch->setDelegate(self);
  mPan->setDelegate(self);
  addGestureRecognizer(mPinch);
  addGestureRecognizer(mPan);
}

void KPTargetedAdjustView::removeGestureRecognizers() {
  if (mPinch) removeGestureRecognizer(mPinch);
  if (mPan) removeGestureRecognizer(mPan);
  mPinch.reset();
  mPan.reset();
}

bool KPTargetedAdjustView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  // Answers by the asking recognizer alone: the pinch agrees to run beside another, the pan
  // declines.
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&asking) == nullptr;
}

void KPTargetedAdjustView::layoutSubviews() {
  KPColorToolView::layoutSubviews();
  // Repeats the current mode without changing it, because the parent may not have been there when
  // the mode was last applied.
  enableZoom(mCanvasMode);
}

void KPTargetedAdjustView::enableZoom(bool enable) {
  mCanvasMode = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

double KPTargetedAdjustView::screenWidth() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->getImageRectOnScreen().size.width : 0;
}

// Without the interface or a conversion the layer coordinates come back unconverted.
Point KPTargetedAdjustView::centerOnScreen() const {
  const Point center{store()->targetedAdjustCenterX(), store()->targetedAdjustCenterY()};
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->convertCurrentLayerPointToViewPoint(center).value_or(center) : center;
}

void KPTargetedAdjustView::storeCenterOnScreen(Point center) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const auto layerPoint = ui ? ui->convertViewPointToCurrentLayerPoint(center) : std::nullopt;
  // A point that can't be converted leaves the stored centre as it was.
  if (!layerPoint) return;
  store()->setTargetedAdjustCenterX(float(layerPoint->x));
  store()->setTargetedAdjustCenterY(float(layerPoint->y));
}

// On an image 400 points wide a radius of 0.1 is 40 points, so a touch 30 from the centre moves
// and one 50 away resizes. With a radius of 0.02, or 8 points, a touch 15 away still moves, so a
// tiny circle can be grabbed.
int KPTargetedAdjustView::getActionAtPoint(Point point) const {
  const double distance = oZUtility::distanceOfPointFromPoint(point, centerOnScreen());
  const bool inside = screenWidth() * store()->targetedAdjustRadius() >= distance;
  return inside || distance < kCenterGrab ? kMove : kResize;
}

plat::Value::Dictionary KPTargetedAdjustView::extraParams() const {
  const bool updating = (mTouchCount != 0 || mGestureCount != 0) && !mCanvasMode;
  plat::Value::Dictionary extra;
  extra.set("targetedAdjustUpdatingTarget", updating ? 1.0 : 0.0);
  return extra;
}

void KPTargetedAdjustView::updateHighResPreview() {
  publishParams();
}

void KPTargetedAdjustView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  mMoveCount = 0;
  if (touches.empty()) return;
  mLastLocation = touches.front()->locationInView(this);
  mAction = getActionAtPoint(mLastLocation);
}

void KPTargetedAdjustView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount >= 2 || touches.empty()) return;
  // Counted before the canvas-mode check so that a drag in canvas mode isn't taken for a tap when
  // it ends.
  ++mMoveCount;
  if (mCanvasMode) return;
  const Point location = touches.front()->locationInView(this);
  const Point center = centerOnScreen();
  if (mAction == kMove) {
    storeCenterOnScreen({center.x + location.x - mLastLocation.x, center.y + location.y - mLastLocation.y});
  } else if (const double width = screenWidth(); width > 0) {
    // The change in distance is what counts, so the rim doesn't jump to the finger: at 400 points
    // wide and radius 0.1, dragging from 50 to 60 points away gives 40 + 10 = 50, stored as 0.125.
    const double grown = oZUtility::distanceOfPointFromPoint(center, location) -
                         oZUtility::distanceOfPointFromPoint(center, mLastLocation);
    const double r = width * store()->targetedAdjustRadius() + grown;
    store()->setTargetedAdjustRadius(float(std::max(r, 0.0) / width));
  }
  mLastLocation = location;
  setNeedsDisplay();
  publishParams();
}

void KPTargetedAdjustView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  // The count must be lowered first, since the mode toggles when the last finger lifts.
  if (mTouchCount == 0 && mMoveCount <= kTapMoves) enableZoom(!mCanvasMode);
  store()->setFinalChange(true);
  setNeedsDisplay();
  publishParams();
}

void KPTargetedAdjustView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  // A cancelled touch is no tap, so the mode stays; the count drops to 0 however many fingers were
  // down.
  mTouchCount = 0;
  store()->setFinalChange(true);
  setNeedsDisplay();
  publishParams();
}

// A gesture that ends, is cancelled or fails stops counting; the change it
// made is final.
void KPTargetedAdjustView::gestureFinished() {
  // The floor holds when a gesture fails without having begun and so was never counted.
  mGestureCount = std::max(0, mGestureCount - 1);
  store()->setFinalChange(true);
}

void KPTargetedAdjustView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const GestureState state = pinch.state();
  if (state == GestureState::Began) {
    mLastScale = 1;
    ++mGestureCount;
  }
  if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed) {
    mLastScale = 1;
    gestureFinished();
  } else {
    const float s = float(pinch.scale());
    // The factor is 1 plus the change in scale since the last event: from 1.2 to 1.3 the radius is
    // multiplied by 1.1.
    store()->setTargetedAdjustRadius((s - mLastScale + 1) * store()->targetedAdjustRadius());
    mLastScale = s;
    setNeedsDisplay();
    store()->setFinalChange(false);
  }
  publishParams();
}

void KPTargetedAdjustView::move(plat::ui::PanGestureRecognizer& pan) {
  const Point t = pan.translationInView(this);
  switch (pan.state()) {
    case GestureState::Began:
      mLastTranslation = t;
      ++mGestureCount;
      return;
    case GestureState::Ended:
    case GestureState::Cancelled:
    case GestureState::Failed:
      gestureFinished();
      publishParams();
      return;
    default: {
      const Point center = centerOnScreen();
      // The differences run from new to old, hence the subtraction below: a translation going from
      // 10 to 16 gives dx = -6 and moves the centre 6 to the right.
      const float dx = float(mLastTranslation.x - t.x), dy = float(mLastTranslation.y - t.y);
      storeCenterOnScreen({center.x - dx, center.y - dy});
      mLastTranslation = t;
      setNeedsDisplay();
      store()->setFinalChange(false);
      publishParams();
    }
  }
}

void KPTargetedAdjustView::draw(plat::graphics::GraphicsContext& context) {
  if (mCanvasMode) return;
  const Point center = centerOnScreen();
  drawFilledCircleOnContext(context, center, kCenterDot);
  drawCircleOnContext(context, center, screenWidth() * store()->targetedAdjustRadius());
}

void KPTargetedAdjustView::drawCircleOnContext(plat::graphics::GraphicsContext& context, Point at,
                                               double radius) const {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  const auto circle =
      plat::graphics::Path::ellipseInRect({at.x - radius, at.y - radius, 2 * radius, 2 * radius});
  // The wider dark line goes first, so that it shows as an edge on both sides of the thin light
  // one and sets the circle off from bright images.
  context.setStrokeColor(Color::black(0.3));
  context.setLineWidth(2);
  context.stroke(circle);
  context.setStrokeColor(Color::white(0.6));
  context.setLineWidth(1);
  context.stroke(circle);
}

void KPTargetedAdjustView::drawFilledCircleOnContext(plat::graphics::GraphicsContext& context, Point at,
                                                     double radius) const {
  handledrawing::drawFilledHandle(context, at, radius);
}
