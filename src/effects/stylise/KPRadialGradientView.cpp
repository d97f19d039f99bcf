#include "effects/stylise/KPRadialGradientView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;
using plat::ui::GestureState;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

oZBlendInfo angleFreePlacement() {
  oZBlendInfo placement = KPGradientToolView::layerPlacement();
  placement.angle = 0;
  return placement;
}

bool finished(GestureState state) {
  return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

}  // namespace

KPRadialGradientView::KPRadialGradientView(plat::Rect frame) : KPGradientToolView(frame, "gradientR", true) {}

KPRadialGradientView::~KPRadialGradientView() {
  setUserInteractionEnabled(false);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(false);
}

void KPRadialGradientView::didMake() {
  KPGradientToolView::didMake();
  setupGestureRecognizers();
}

void KPRadialGradientView::setupGestureRecognizers() {
  using namespace plat::ui;
  const std::weak_ptr<KPRadialGradientView> weakSelf =
      std::static_pointer_cast<KPRadialGradientView>(shared_from_this());
  mPinch = GestureRecognizer::make<PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<PinchGestureRecognizer&>(recognizer));
  });
  mRotation = GestureRecognizer::make<RotationGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->rotate(static_cast<RotationGestureRecognizer&>(recognizer));
  });
  mPan = GestureRecognizer::make<PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<PanGestureRecognizer&>(recognizer));
  });
  mPan->setMinimumNumberOfTouches(2);
  mPan->setMaximumNumberOfTouches(2);
  const std::shared_ptr<GestureRecognizerDelegate> self = weakSelf.lock();
  for (const std::shared_ptr<GestureRecognizer>& recognizer :
       {std::shared_ptr<GestureRecognizer>(mPinch), std::shared_ptr<GestureRecognizer>(mRotation),
        std::shared_ptr<GestureRecognizer>(mPan)}) {
    recognizer->setDelegate(self);
    addGestureRecognizer(recognizer);
  }
}

void KPRadialGradientView::removeGestureRecognizers() {
  if (mPinch) removeGestureRecognizer(mPinch);
  if (mRotation) removeGestureRecognizer(mRotation);
  if (mPan) removeGestureRecognizer(mPan);
  mPinch.reset();
  mRotation.reset();
  mPan.reset();
}

bool KPRadialGradientView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&asking) == nullptr;
}

void KPRadialGradientView::layoutSubviews() {
  KPGradientToolView::layoutSubviews();
  enableZoom(mZoomEnabled);
}

void KPRadialGradientView::enableZoom(bool enable) {
  mZoomEnabled = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

plat::Rect KPRadialGradientView::getEllipseRect() const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const Point c = store()->gradientEllipseCenter();
  const plat::Size s = store()->gradientEllipseSize();
  Point a{c.x - s.width / 2, c.y - s.height / 2};
  Point b{c.x + s.width / 2, c.y + s.height / 2};
  if (ui) {
    const oZBlendInfo placement = angleFreePlacement();
    a = ui->convertBlendInfoPointToViewPointForBlendInfo(a, placement);
    b = ui->convertBlendInfoPointToViewPointForBlendInfo(b, placement);
  }
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

Point KPRadialGradientView::ellipseCenterInView() const {
  const Point c = store()->gradientEllipseCenter();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->convertCurrentLayerPointToViewPoint(c).value_or(c) : c;
}

Point KPRadialGradientView::getPointForTypeUseRotation(int type, bool useRotation) const {
  const plat::Rect r = getEllipseRect();
  Point p;
  switch (type) {
    case 1:
      p = {r.origin.x + r.size.width / 2, r.origin.y};
      break;
    case 2:
      p = {r.origin.x, r.origin.y + r.size.height / 2};
      break;
    case 3:
      p = {r.origin.x + r.size.width / 2, r.origin.y + r.size.height};
      break;
    case 4:
      p = {r.origin.x + r.size.width, r.origin.y + r.size.height / 2};
      break;
    default:
      return {};
  }
  if (!useRotation) return p;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const oZBlendInfo placement = layerPlacement();
  if (ui && placement.angle != 0) {
    const Point layerCenter = ui->convertCurrentLayerPointToViewPoint({0.5, 0.5}).value_or(Point{});
    p = oZUtility::rotatePointWithMidPointWithAngle(p, layerCenter, placement.angle);
  }
  return oZUtility::rotatePointWithMidPointWithAngle(p, ellipseCenterInView(),
                                                     store()->gradientEllipseAngle());
}

int KPRadialGradientView::getTouchType(Point point) const {
  for (const int type : {1, 2, 4, 3}) {
    const Point handle = getPointForTypeUseRotation(type, true);
    if (std::hypot(handle.x - point.x, handle.y - point.y) < kHandleGrab) return type;
  }
  return 0;
}

void KPRadialGradientView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  mMoveCount = 0;
  if (touches.empty()) return;
  mStartPoint = mLastPoint = touches.front()->locationInView(this);
  mStartAngle = store()->gradientEllipseAngle();
  mTouchType = getTouchType(mStartPoint);
  mPivot = ellipseCenterInView();
}

void KPRadialGradientView::storeEllipse(plat::Rect box, Point center) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const oZBlendInfo placement = angleFreePlacement();
  const Point a = ui->convertViewPointToBlendInfoPointForBlendInfo(box.origin, placement);
  const Point b = ui->convertViewPointToBlendInfoPointForBlendInfo(
      {box.origin.x + box.size.width, box.origin.y + box.size.height}, placement);
  store()->setGradientEllipseSize({b.x - a.x, b.y - a.y});
  if (const auto layerCenter = ui->convertViewPointToCurrentLayerPoint(center))
    store()->setGradientEllipseCenter(*layerCenter);
}

void KPRadialGradientView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount > 1 || touches.empty()) return;
  const Point t = touches.front()->locationInView(this);
  if (t.x == mLastPoint.x && t.y == mLastPoint.y) return;
  ++mMoveCount;
  if (mZoomEnabled) return;
  plat::Rect box = getEllipseRect();
  Point center = ellipseCenterInView();
  if (mTouchType != 0) {
    store()->setGradientEllipseAngle(mStartAngle +
                                     oZUtility::angleOfVertexFromPointAndPoint(mPivot, mStartPoint, t));
    const double r = std::hypot(t.x - mPivot.x, t.y - mPivot.y);
    if (mTouchType == 2 || mTouchType == 4) {
      box.size.width = 2 * r;
    } else {
      box.size.height = 2 * r;
    }
  } else {
    center = {center.x + t.x - mLastPoint.x, center.y + t.y - mLastPoint.y};
  }
  storeEllipse(box, center);
  mLastPoint = t;
  setNeedsDisplay();
  store()->setFinalChange(false);
  publishParams();
}

void KPRadialGradientView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  const int before = mTouchCount;
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  if (before > 0 && mTouchCount == 0 && mMoveCount <= kTapMoves) enableZoom(!mZoomEnabled);
  store()->setFinalChange(true);
  publishParams();
}

void KPRadialGradientView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
}

void KPRadialGradientView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const GestureState state = pinch.state();
  if (state == GestureState::Began) mLastScale = 1;
  if (finished(state)) {
    mLastScale = 1;
  } else {
    const float s = float(pinch.scale());
    const float factor = s - mLastScale + 1;
    const plat::Size size = store()->gradientEllipseSize();
    store()->setGradientEllipseSize({size.width * factor, size.height * factor});
    mLastScale = s;
    setNeedsDisplay();
  }
  store()->setFinalChange(finished(state));
  publishParams();
}

void KPRadialGradientView::rotate(plat::ui::RotationGestureRecognizer& rotation) {
  const GestureState state = rotation.state();
  if (state == GestureState::Began) mLastRotation = float(rotation.rotation());
  if (finished(state)) {
    mLastRotation = 0;
  } else {
    const float r = float(rotation.rotation());
    store()->setGradientEllipseAngle(store()->gradientEllipseAngle() + r - mLastRotation);
    mLastRotation = r;
    setNeedsDisplay();
  }
  store()->setFinalChange(finished(state));
  publishParams();
}

void KPRadialGradientView::move(plat::ui::PanGestureRecognizer& pan) {
  const Point t = pan.translationInView(this);
  if (pan.state() == GestureState::Began) {
    mLastTranslation = t;
    return;
  }
  if (!finished(pan.state())) {
    const Point center = ellipseCenterInView();
    storeEllipse(getEllipseRect(),
                 {center.x + t.x - mLastTranslation.x, center.y + t.y - mLastTranslation.y});
    mLastTranslation = t;
    setNeedsDisplay();
  }
  store()->setFinalChange(finished(pan.state()));
  publishParams();
}

void KPRadialGradientView::addShapeParams(plat::Value::Dictionary& params) const {
  const Point c = store()->gradientEllipseCenter();
  const plat::Size s = store()->gradientEllipseSize();
  params.set(key("CenterX"), plat::Value(c.x));
  params.set(key("CenterY"), plat::Value(c.y));
  params.set(key("SizeX"), plat::Value(s.width));
  params.set(key("SizeY"), plat::Value(s.height));
  params.set(key("Angle"), plat::Value(double(store()->gradientEllipseAngle())));
}

void KPRadialGradientView::draw(plat::graphics::GraphicsContext& context) {
  if (mZoomEnabled) return;
  const plat::Rect box = getEllipseRect();
  const Point center = ellipseCenterInView();
  {
    plat::graphics::GraphicsContext::StateSaver saver(context);
    context.translateBy(center.x, center.y);
    context.rotateBy(double(store()->gradientEllipseAngle() + layerPlacement().angle));
    strokeTwice(context,
                plat::graphics::Path::ellipseInRect(
                    {-box.size.width / 2, -box.size.height / 2, box.size.width, box.size.height}),
                0.8);
  }
  for (const int type : {1, 2, 3, 4})
    handledrawing::drawFilledHandle(context, getPointForTypeUseRotation(type, true), kHandleRadius);
}
