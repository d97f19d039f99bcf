#include "effects/blur/KPCircleDistortView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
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

std::shared_ptr<KPDataUIInterface> canvas() {
  return KPDataUIInterface::getDataUIInterface();
}

bool finished(GestureState state) {
  return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

Point toLayer(Point view) {
  const auto ui = canvas();
  return ui ? ui->convertViewPointToCurrentLayerPoint(view).value_or(view) : view;
}

Point toView(Point layer) {
  const auto ui = canvas();
  return ui ? ui->convertCurrentLayerPointToViewPoint(layer).value_or(layer) : layer;
}

}  // namespace

KPCircleDistortView::KPCircleDistortView(plat::Rect frame, Keys keys)
    : KPToolView(frame), mKeys(keys), mStore(store()) {}

KPCircleDistortView::~KPCircleDistortView() {
  if (const auto settings = mStore.lock()) ((*settings).*mKeys.reset)();
}

void KPCircleDistortView::didMake() {
  KPToolView::didMake();
  setupGestureRecognizers();
}

void KPCircleDistortView::setupGestureRecognizers() {
  using namespace plat::ui;
  const std::weak_ptr<KPCircleDistortView> weakSelf =
      std::static_pointer_cast<KPCircleDistortView>(shared_from_this());
  const std::shared_ptr<GestureRecognizerDelegate> asDelegate(weakSelf.lock());
  pinchRecognizer_ = GestureRecognizer::make<PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<PinchGestureRecognizer&>(recognizer));
  });
  pinchRecognizer_->setDelegate(asDelegate);
  addGestureRecognizer(pinchRecognizer_);
  mPanRecognizer = GestureRecognizer::make<PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<PanGestureRecognizer&>(recognizer));
  });
  mPanRecognizer->setMinimumNumberOfTouches(2);
  mPanRecognizer->setMaximumNumberOfTouches(2);
  mPanRecognizer->setDelegate(asDelegate);
  addGestureRecognizer(mPanRecognizer);
}

void KPCircleDistortView::removeGestureRecognizers() {
  if (pinchRecognizer_) removeGestureRecognizer(pinchRecognizer_);
  if (mPanRecognizer) removeGestureRecognizer(mPanRecognizer);
  pinchRecognizer_.reset();
  mPanRecognizer.reset();
}

bool KPCircleDistortView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer&, plat::ui::GestureRecognizer& other) {
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&other) == nullptr;
}

float KPCircleDistortView::property(const char* key) const {
  const auto value = store()->valueForKey(key);
  return value && value->isNumber() ? float(value->asDouble()) : 0.0f;
}

void KPCircleDistortView::setProperty(const char* key, double value) {
  store()->setValueForKey(plat::Value(double(float(value))), key);
}

double KPCircleDistortView::shownShorterSide() const {
  const auto ui = canvas();
  if (!ui) return 0;
  const plat::Rect rect = ui->getImageRectOnScreen();
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  return std::min(rect.size.width * placement.scale.width, rect.size.height * placement.scale.height);
}

Point KPCircleDistortView::circleCentre() const {
  return toView({property(mKeys.centreX), property(mKeys.centreY)});
}

double KPCircleDistortView::circleRadius() const {
  return shownShorterSide() * property(mKeys.radius);
}

double KPCircleDistortView::imageShorterSide() {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  if (!layer || !layer->image()) return 0;
  const plat::Size size = layer->image()->size();
  return std::min(size.width, size.height);
}

void KPCircleDistortView::layoutSubviews() {
  KPToolView::layoutSubviews();
  setNeedsDisplay();
  enableZoom(mZoomEnabled);
  publishParams();
}

void KPCircleDistortView::enableZoom(bool enable) {
  mZoomEnabled = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

void KPCircleDistortView::moveCentre(Point from, Point to) {
  setProperty(mKeys.centreX, double(property(mKeys.centreX)) - (from.x - to.x));
  setProperty(mKeys.centreY, double(property(mKeys.centreY)) - (from.y - to.y));
}

void KPCircleDistortView::resizeTowards(Point touch) {
  const double shorter = shownShorterSide();
  if (shorter <= 0) return;
  const Point c = circleCentre();
  const double j = distance(c, toView(mLastTouchPoint));
  const double k = distance(c, touch);
  const double radius = std::max(kMinScreenRadius, shorter * property(mKeys.radius) + k - j);
  setProperty(mKeys.radius, radius / shorter);
}

void KPCircleDistortView::publishChanging() {
  setNeedsDisplay();
  store()->setFinalChange(false);
  publishParams();
}

void KPCircleDistortView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const GestureState state = pinch.state();
  if (state == GestureState::Began) mLastScale = 1;
  if (finished(state)) {
    mLastScale = 1;
    store()->setFinalChange(true);
  } else {
    const float s = float(pinch.scale());
    setProperty(mKeys.radius, double((s - mLastScale + 1) * property(mKeys.radius)));
    mLastScale = s;
    setNeedsDisplay();
    store()->setFinalChange(false);
  }
  publishParams();
}

void KPCircleDistortView::move(plat::ui::PanGestureRecognizer& pan) {
  const GestureState state = pan.state();
  const Point translation = pan.translationInView(this);
  if (state == GestureState::Began) {
    mLastTransPoint = translation;
    return;
  }
  if (finished(state)) {
    store()->setFinalChange(true);
  } else {
    moveCentre(toLayer(mLastTransPoint), toLayer(translation));
    mLastTransPoint = translation;
    setNeedsDisplay();
    store()->setFinalChange(false);
  }
  publishParams();
}

void KPCircleDistortView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  mNumMoves = 0;
  if (touches.empty()) return;
  mLastPoint = touches.front()->locationInView(this);
  mLastTouchPoint = toLayer(mLastPoint);
  mTouchMovingInside = circleRadius() >= distance(mLastPoint, circleCentre());
}

void KPCircleDistortView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount > 1 || touches.empty()) return;
  const Point t = touches.front()->locationInView(this);
  if (t.x == mLastPoint.x && t.y == mLastPoint.y) return;
  mLastPoint = t;
  ++mNumMoves;
  if (mZoomEnabled) return;
  const Point layerPoint = toLayer(t);
  if (mTouchMovingInside)
    moveCentre(mLastTouchPoint, layerPoint);
  else
    resizeTowards(t);
  mLastTouchPoint = layerPoint;
  publishChanging();
}

void KPCircleDistortView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  const int before = mTouchCount;
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  if (before > 0 && mTouchCount == 0 && mNumMoves <= kTapMoves) enableZoom(!mZoomEnabled);
  store()->setFinalChange(true);
  publishParams();
}

void KPCircleDistortView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  setNeedsDisplay();
  store()->setFinalChange(true);
  publishParams();
  mTouchCount = 0;
}

void KPCircleDistortView::publishParams() {
  plat::Value::Dictionary radius;
  radius.set(mKeys.radius, plat::Value(double(float(double(property(mKeys.radius)) * imageShorterSide()))));
  publishStoreKeys({mKeys.centreX, mKeys.centreY, mKeys.amount}, radius);
}

void KPCircleDistortView::draw(plat::graphics::GraphicsContext& context) {
  if (mZoomEnabled) return;
  const Point c = circleCentre();
  const double r = circleRadius();
  KPGradientToolView::strokeTwice(context,
                                  plat::graphics::Path::ellipseInRect({c.x - r, c.y - r, 2 * r, 2 * r}), 0.6);
  handledrawing::drawFilledHandle(context, c, kKnobRadius);
}
