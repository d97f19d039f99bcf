#include "effects/blur/KPMotionRadialView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZWeakTimer.h"
#include "effects/stylise/KPGradientToolView.h"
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
using plat::ui::GestureState;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

bool finished(GestureState state) {
  return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

KPMotionRadialView::KPMotionRadialView(plat::Rect frame) : KPToolView(frame) {}

KPMotionRadialView::~KPMotionRadialView() {
  if (mUpdateHighResolutionTimer) mUpdateHighResolutionTimer->invalidate();
  store()->resetMotionRadial();
}

void KPMotionRadialView::didMake() {
  KPToolView::didMake();
  setupGestureRecognizers();
  mUpdateHighResolutionTimer = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
      kHighResInterval, std::static_pointer_cast<KPMotionRadialView>(shared_from_this()),
      &KPMotionRadialView::updateHighResPreview, plat::Value(), true);
}

void KPMotionRadialView::setupGestureRecognizers() {
  using namespace plat::ui;
  const std::weak_ptr<KPMotionRadialView> weakSelf =
      std::static_pointer_cast<KPMotionRadialView>(shared_from_this());
  pinchRecognizer_ = GestureRecognizer::make<PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<PinchGestureRecognizer&>(recognizer));
  });
  mPanRecognizer = GestureRecognizer::make<PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<PanGestureRecognizer&>(recognizer));
  });
  mPanRecognizer->setMinimumNumberOfTouches(2);
  mPanRecognizer->setMaximumNumberOfTouches(2);
  const std::shared_ptr<GestureRecognizerDelegate> self = weakSelf.lock();
  for (const std::shared_ptr<GestureRecognizer>& recognizer :
       {std::shared_ptr<GestureRecognizer>(pinchRecognizer_),
        std::shared_ptr<GestureRecognizer>(mPanRecognizer)}) {
    recognizer->setDelegate(self);
    addGestureRecognizer(recognizer);
  }
}

void KPMotionRadialView::removeGestureRecognizers() {
  if (pinchRecognizer_) removeGestureRecognizer(pinchRecognizer_);
  if (mPanRecognizer) removeGestureRecognizer(mPanRecognizer);
  pinchRecognizer_.reset();
  mPanRecognizer.reset();
}

bool KPMotionRadialView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer&, plat::ui::GestureRecognizer& other) {
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&other) == nullptr;
}

void KPMotionRadialView::layoutSubviews() {
  KPToolView::layoutSubviews();
  enableZoom(mZoomEnabled);
}

void KPMotionRadialView::enableZoom(bool enable) {
  mZoomEnabled = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

Point KPMotionRadialView::centreInView() const {
  const Point c{store()->motionRadialCenterX(), store()->motionRadialCenterY()};
  return KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(c).value_or(c);
}

double KPMotionRadialView::imageWidthOnScreen() const {
  return KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen().size.width;
}

double KPMotionRadialView::ringRadius() const {
  return imageWidthOnScreen() * store()->motionRadialSampleDist();
}

int KPMotionRadialView::getActionAtPoint(Point point) const {
  const double d = distance(point, centreInView());
  return d > ringRadius() && d >= kCentreGrab ? kResizeRing : kMoveCentre;
}

void KPMotionRadialView::storeCentre(Point centre) {
  const auto layerPoint =
      KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(centre);
  if (!layerPoint) return;
  store()->setMotionRadialCenterX(float(layerPoint->x));
  store()->setMotionRadialCenterY(float(layerPoint->y));
}

void KPMotionRadialView::publishParams() {
  plat::Value::Dictionary extra;
  extra.set("motionRadialIsForeground", plat::Value(store()->motionRadialIsForeground() ? 1.0 : 0.0));
  publishStoreKeys({"motionRadialCenterX", "motionRadialCenterY", "motionRadialSampleDist",
                    "motionRadialSampleStrength", "motionRadialIsSpin", "motionRadialUseHighRes"},
                   extra);
}

void KPMotionRadialView::updateHighResPreview() {
  publishParams();
}

void KPMotionRadialView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  mNumMoves = 0;
  store()->setMotionRadialUseHighRes(false);
  if (touches.empty()) return;
  mLastLocation = touches.front()->locationInView(this);
  mActionType = getActionAtPoint(mLastLocation);
}

void KPMotionRadialView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount >= 2 || touches.empty()) return;
  ++mNumMoves;
  if (mZoomEnabled) return;
  const Point t = touches.front()->locationInView(this);
  const Point c = centreInView();
  if (mActionType == kResizeRing) {
    const double w = imageWidthOnScreen();
    const double radius = std::max(0.0, ringRadius() + distance(t, c) - distance(mLastLocation, c));
    if (w > 0) store()->setMotionRadialSampleDist(float(radius / w));
  } else {
    storeCentre({c.x + t.x - mLastLocation.x, c.y + t.y - mLastLocation.y});
  }
  mLastLocation = t;
  setNeedsDisplay();
  store()->setFinalChange(false);
  publishParams();
}

void KPMotionRadialView::finishTouch() {
  store()->setMotionRadialUseHighRes(true);
  store()->setFinalChange(true);
  setNeedsDisplay();
  publishParams();
}

void KPMotionRadialView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  const int before = mTouchCount;
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  if (before > 0 && mTouchCount == 0 && mNumMoves <= kTapMoves) enableZoom(!mZoomEnabled);
  finishTouch();
}

void KPMotionRadialView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
  finishTouch();
}

void KPMotionRadialView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const GestureState state = pinch.state();
  if (state == GestureState::Began) mLastScale = 1;
  if (finished(state)) {
    mLastScale = 1;
    store()->setFinalChange(true);
    store()->setMotionRadialUseHighRes(true);
  } else {
    store()->setMotionRadialUseHighRes(false);
    const float s = float(pinch.scale());
    store()->setMotionRadialSampleDist(store()->motionRadialSampleDist() * (s - mLastScale + 1));
    mLastScale = s;
    setNeedsDisplay();
    store()->setFinalChange(false);
  }
  publishParams();
}

void KPMotionRadialView::move(plat::ui::PanGestureRecognizer& pan) {
  const GestureState state = pan.state();
  const Point translation = pan.translationInView(this);
  if (state == GestureState::Began) {
    mLastTransPoint = translation;
    return;
  }
  if (finished(state)) {
    store()->setFinalChange(true);
    store()->setMotionRadialUseHighRes(true);
  } else {
    store()->setMotionRadialUseHighRes(false);
    const Point c = centreInView();
    storeCentre({c.x - double(float(mLastTransPoint.x - translation.x)),
                 c.y - double(float(mLastTransPoint.y - translation.y))});
    mLastTransPoint = translation;
    setNeedsDisplay();
    store()->setFinalChange(false);
  }
  publishParams();
}

void KPMotionRadialView::draw(plat::graphics::GraphicsContext& context) {
  if (mZoomEnabled) return;
  const Point c = centreInView();
  handledrawing::drawFilledHandle(context, c, kKnobRadius);
  const double r = ringRadius();
  KPGradientToolView::strokeTwice(context,
                                  plat::graphics::Path::ellipseInRect({c.x - r, c.y - r, 2 * r, 2 * r}), 0.6);
}
