#include "effects/light/KPLightOverlayView.h"

#include <algorithm>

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
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"

using plat::Point;
using plat::graphics::Color;
using plat::ui::GestureState;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

bool finished(GestureState state) {
  return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

plat::Size currentLayerSize() {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  return layer && layer->image() ? layer->image()->size() : plat::Size{1, 1};
}

}  // namespace

KPLightOverlayView::KPLightOverlayView(plat::Rect frame)
    : KPColorToolView(
          frame,
          {"lightOverlayAmount", "lightOverlayModifyAlpha", "lightOverlayScale", "lightOverlayOffsetX",
           "lightOverlayOffsetY", "lightOverlayAngle", "lightOverlayCatagory", "lightOverlayIndex"},
          true, &oZFeatureSettingsStore::resetLightOverlay) {
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
}

KPLightOverlayView::~KPLightOverlayView() {
  setUserInteractionEnabled(false);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(false);
}

void KPLightOverlayView::didMake() {
  KPColorToolView::didMake();
  setupGestureRecognizers();
}

void KPLightOverlayView::setupGestureRecognizers() {
  using namespace plat::ui;
  const std::weak_ptr<KPLightOverlayView> weakSelf =
      std::static_pointer_cast<KPLightOverlayView>(shared_from_this());
  mPinch = GestureRecognizer::make<PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<PinchGestureRecognizer&>(recognizer));
  });
  mRotation = GestureRecognizer::make<RotationGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->rotate(static_cast<RotationGestureRecognizer&>(recognizer));
  });
  mPan = GestureRecognizer::make<PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<PanGestureRecognizer&>(recognizer));
  });
  mPan->setMinimumNumberOfTouches(1);
  mPan->setMaximumNumberOfTouches(2);
  const std::shared_ptr<GestureRecognizerDelegate> self = weakSelf.lock();
  for (const std::shared_ptr<GestureRecognizer>& recognizer :
       {std::shared_ptr<GestureRecognizer>(mPinch), std::shared_ptr<GestureRecognizer>(mRotation),
        std::shared_ptr<GestureRecognizer>(mPan)}) {
    recognizer->setDelegate(self);
    addGestureRecognizer(recognizer);
  }
}

void KPLightOverlayView::removeGestureRecognizers() {
  if (mPinch) removeGestureRecognizer(mPinch);
  if (mRotation) removeGestureRecognizer(mRotation);
  if (mPan) removeGestureRecognizer(mPan);
  mPinch.reset();
  mRotation.reset();
  mPan.reset();
}

bool KPLightOverlayView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  return &asking != mPan.get();
}

void KPLightOverlayView::layoutSubviews() {
  KPColorToolView::layoutSubviews();
  enableZoom(mZoomEnabled);
}

void KPLightOverlayView::enableZoom(bool enable) {
  mZoomEnabled = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

void KPLightOverlayView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  mNumMoves = 0;
  if (!touches.empty()) mLastPoint = touches.front()->locationInView(this);
}

void KPLightOverlayView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount >= 2 || touches.empty()) return;
  const Point t = touches.front()->locationInView(this);
  if (t.x == mLastPoint.x && t.y == mLastPoint.y) return;
  ++mNumMoves;
  mLastPoint = t;
}

void KPLightOverlayView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  const int before = mTouchCount;
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  if (before > 0 && mTouchCount == 0 && mNumMoves <= kTapMoves) enableZoom(!mZoomEnabled);
}

void KPLightOverlayView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
}

void KPLightOverlayView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const GestureState state = pinch.state();
  if (state == GestureState::Began) mLastScale = 1;
  if (finished(state)) {
    mLastScale = 1;
  } else {
    const float s = float(pinch.scale());
    store()->setLightOverlayScale(
        std::clamp((s - mLastScale + 1) * store()->lightOverlayScale(), kMinScale, kMaxScale));
    mLastScale = s;
    setNeedsDisplay();
  }
  store()->setFinalChange(finished(state));
  publishParams();
}

void KPLightOverlayView::rotate(plat::ui::RotationGestureRecognizer& rotation) {
  const GestureState state = rotation.state();
  if (state == GestureState::Began) mLastRotation = float(rotation.rotation());
  if (finished(state)) {
    mLastRotation = 0;
  } else {
    const float r = float(rotation.rotation());
    store()->setLightOverlayAngle(store()->lightOverlayAngle() + r - mLastRotation);
    mLastRotation = r;
    setNeedsDisplay();
  }
  store()->setFinalChange(finished(state));
  publishParams();
}

void KPLightOverlayView::move(plat::ui::PanGestureRecognizer& pan) {
  const Point t = pan.translationInView(this);
  if (pan.state() == GestureState::Began) {
    mLastTransPoint = t;
    return;
  }
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!finished(pan.state()) && ui) {
    const Point offset{store()->lightOverlayOffsetX(), store()->lightOverlayOffsetY()};
    const Point view = ui->convertCurrentLayerPointToViewPoint(offset).value_or(offset);
    const Point moved{float(view.x) + float(t.x - mLastTransPoint.x),
                      float(view.y) + float(t.y - mLastTransPoint.y)};
    if (const auto layerPoint = ui->convertViewPointToCurrentLayerPoint(moved)) {
      store()->setLightOverlayOffsetX(float(layerPoint->x));
      store()->setLightOverlayOffsetY(float(layerPoint->y));
    }
    mLastTransPoint = t;
  }
  store()->setFinalChange(finished(pan.state()));
  publishParams();
  setNeedsDisplay();
}

double KPLightOverlayView::circleDiameter() const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return 0;
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  const Point p00 = ui->convertBlendInfoPointToViewPointForBlendInfo({0, 0}, placement);
  const Point p10 = ui->convertBlendInfoPointToViewPointForBlendInfo({1, 0}, placement);
  const Point p01 = ui->convertBlendInfoPointToViewPointForBlendInfo({0, 1}, placement);
  const plat::Size size = currentLayerSize();
  return store()->lightOverlayScale() * (size.width < size.height ? p10.x - p00.x : p01.y - p00.y);
}

Point KPLightOverlayView::circleCenter() const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const Point offset{store()->lightOverlayOffsetX(), store()->lightOverlayOffsetY()};
  if (!ui) return offset;
  const Point c = ui->convertCurrentLayerPointToViewPoint({0.5, 0.5}).value_or(Point{});
  const Point o = ui->convertCurrentLayerPointToViewPoint(offset).value_or(offset);
  const plat::Size size = currentLayerSize();
  if (size.width >= size.height) return {o.x, c.y + (o.y - c.y) * size.height / size.width};
  return {c.x + (o.x - c.x) * size.width / size.height, o.y};
}

void KPLightOverlayView::draw(plat::graphics::GraphicsContext& context) {
  if (mZoomEnabled) return;
  const double d = circleDiameter();
  const Point centre = circleCenter();
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.translateBy(centre.x, centre.y);
  context.rotateBy(KPGradientToolView::layerPlacement().angle);
  const auto circle = plat::graphics::Path::ellipseInRect({-d / 2, -d / 2, d, d});
  context.setFillColor(Color::black(0.3));
  context.fill(circle);
  KPGradientToolView::strokeTwice(context, circle, 0.6);
}
