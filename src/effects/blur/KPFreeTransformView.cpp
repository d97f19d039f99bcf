#include "effects/blur/KPFreeTransformView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "effects/blur/KPFreeTransformFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Event.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPHandleDrawing.h"
#include "uikit/oZMagnifierView.h"

using plat::Point;
using plat::ui::GestureState;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

bool ended(GestureState state) {
  return state == GestureState::Ended || state == GestureState::Cancelled;
}

std::shared_ptr<plat::ui::View> editorView() {
  const auto controller = oZUtility::topMostController();
  return controller ? controller->view() : nullptr;
}

// A line of the overlay: black at half the alpha under white at the alpha.
void drawLine(plat::graphics::GraphicsContext& context, Point from, Point to, double alpha) {
  using plat::graphics::Color;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  plat::graphics::Path path;
  path.moveTo(from);
  path.lineTo(to);
  context.setStrokeColor(Color::black(alpha / 2));
  context.setLineWidth(1.5);
  context.stroke(path);
  context.setStrokeColor(Color::white(alpha));
  context.setLineWidth(1);
  context.stroke(path);
}

}  // namespace

KPFreeTransformView::KPFreeTransformView(plat::Rect frame) : KPToolView(frame), mStore(store()) {}

KPFreeTransformView::~KPFreeTransformView() {
  stopLoupe();
  removeGestureRecognizers();
  if (const auto settings = mStore.lock()) settings->resetFreeTransform();
}

void KPFreeTransformView::didMake() {
  KPToolView::didMake();
  setupGestureRecognizers();
}

void KPFreeTransformView::setupGestureRecognizers() {
  using namespace plat::ui;
  const std::weak_ptr<KPFreeTransformView> weakSelf =
      std::static_pointer_cast<KPFreeTransformView>(shared_from_this());
  const std::shared_ptr<GestureRecognizerDelegate> asDelegate(weakSelf.lock());
  mPinchRecognizer = GestureRecognizer::make<PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<PinchGestureRecognizer&>(recognizer));
  });
  mRotationRecognizer = GestureRecognizer::make<RotationGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->rotate(static_cast<RotationGestureRecognizer&>(recognizer));
  });
  mPanRecognizer = GestureRecognizer::make<PanGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->move(static_cast<PanGestureRecognizer&>(recognizer));
  });
  mPanRecognizer->setMinimumNumberOfTouches(2);
  mPanRecognizer->setMaximumNumberOfTouches(2);
  const std::array<std::shared_ptr<GestureRecognizer>, 3> recognizers{mPinchRecognizer, mRotationRecognizer,
                                                                      mPanRecognizer};
  for (const auto& recognizer : recognizers) {
    recognizer->setDelegate(asDelegate);
    addGestureRecognizer(recognizer);
  }
}

void KPFreeTransformView::removeGestureRecognizers() {
  if (mPinchRecognizer) removeGestureRecognizer(mPinchRecognizer);
  if (mRotationRecognizer) removeGestureRecognizer(mRotationRecognizer);
  if (mPanRecognizer) removeGestureRecognizer(mPanRecognizer);
  mPinchRecognizer.reset();
  mRotationRecognizer.reset();
  mPanRecognizer.reset();
}

bool KPFreeTransformView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  return &asking != mPanRecognizer.get();
}

void KPFreeTransformView::layoutSubviews() {
  KPToolView::layoutSubviews();
  convertToViewVertices();
  enableZoom(mZoomEnabled);
}

void KPFreeTransformView::enableZoom(bool enable) {
  mZoomEnabled = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

void KPFreeTransformView::updateParams() {
  convertToTextureVertices();
  mParams = mQuad.clipParams();
}

int KPFreeTransformView::getVertexAtPoint(Point p) const {
  int nearest = -1;
  float best = float(kGrabDistance);
  for (size_t k = 0; k < mQuad.vertices.size(); ++k) {
    const float d = std::hypot(float(mQuad.vertices[k].x - p.x), float(mQuad.vertices[k].y - p.y));
    if (d <= best && (nearest < 0 || d < best)) nearest = int(k), best = d;
  }
  return nearest;
}

Point KPFreeTransformView::getSnappedPoint(Point p) {
  const int32_t g = store()->freeTransformGridSize();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const plat::Rect r = ui ? ui->getImageRectOnScreen() : plat::Rect{};
  if (g <= 0 || !(r.size.width > 0) || !(r.size.height > 0)) {
    mSnapped = false;
    return p;
  }
  const int k = int(std::round(float(g * (p.x - r.origin.x) / r.size.width)));
  const int m = int(std::round(float(g * (p.y - r.origin.y) / r.size.height)));
  const Point q{r.origin.x + r.size.width * k / g, r.origin.y + r.size.height * m / g};
  if (std::hypot(q.x - p.x, q.y - p.y) >= kSnapDistance) {
    mSnapped = false;
    return p;
  }
  if (!mSnapped || k != lastGridX || m != lastGridY) {
    mImpactGenerator.impactOccurred();
    lastGridX = k, lastGridY = m;
  }
  mSnapped = true;
  return q;
}

void KPFreeTransformView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  if (touches.empty()) return;
  convertToViewVertices();
  mLastTouchPoint = touches.front()->locationInView(this);
  mMovingVertex = getVertexAtPoint(mLastTouchPoint);
  if (mMovingVertex < 0) mActionType = getActionAtPoint(mLastTouchPoint);
  if (mActionType == kMoveQuad) setNeedsDisplay();
  if (mLoupeGlassTimer) mLoupeGlassTimer->invalidate();
  mLoupeGlassTimer.reset();
  if (mTouchCount == 1 && mMovingVertex >= 0) {
    const std::weak_ptr<KPFreeTransformView> weak =
        std::static_pointer_cast<KPFreeTransformView>(shared_from_this());
    const std::shared_ptr<plat::ui::Touch> touch = touches.front();
    mLoupeGlassTimer = plat::Timer::scheduled(kLoupeDelay, false, [weak, touch](plat::Timer&) {
      if (const auto self = weak.lock()) self->setupMagnifyingGlassAt(touch);
    });
  }
  mMoveCount = 0;
}

void KPFreeTransformView::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  if (mTouchCount > 1 || touches.empty()) return;
  const plat::ui::Touch& touch = *touches.front();
  const Point t = touch.locationInView(this);
  if (t.x == mLastTouchPoint.x && t.y == mLastTouchPoint.y) return;
  ++mMoveCount;
  if (const auto& loupe = mLoupe.view(); loupe && !mLoupe.hidden())
    if (const auto host = editorView()) loupe->setTouchPoint(touch.locationInView(host.get()));
  loupNeedsUpdate = true;
  if (event.allTouches().size() > 1 || mZoomEnabled) return;

  const Point s = getSnappedPoint(t);
  convertToViewVertices();
  const Corners saved = mQuad.vertices;
  if (mMovingVertex >= 0) {
    mQuad.vertices[size_t(mMovingVertex)] = s;
  } else {
    for (Point& v : mQuad.vertices)
      v = {v.x + float(s.x - mLastTouchPoint.x), v.y + float(s.y - mLastTouchPoint.y)};
  }
  const auto& [tl, tr, br, bl] = mQuad.vertices;
  if (!oZUtility::isPolygonConvexY1X2Y2X3Y3X4Y4(tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y))
    mQuad.vertices = saved;
  mLastTouchPoint = s;
  updateParams();
  publishWithFinalChange(false);
}

void KPFreeTransformView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  stopLoupe();
  if (mTouchCount == 0 && mMoveCount == 0) enableZoom(!mZoomEnabled);
  publishWithFinalChange(true);
}

void KPFreeTransformView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
  stopLoupe();
}

void KPFreeTransformView::publishWithFinalChange(bool final) {
  store()->setFinalChange(final);
  publishParams();
  setNeedsDisplay();
}

void KPFreeTransformView::gestureEdited(bool final) {
  convertToTextureVertices();
  updateParams();
  publishWithFinalChange(final);
}

void KPFreeTransformView::move(plat::ui::PanGestureRecognizer& pan) {
  const Point translation = pan.translationInView(this);
  if (pan.state() == GestureState::Began) {
    lastTransPoint = translation;
    ++touchCount;
    return;
  }
  if (ended(pan.state())) {
    lastTransPoint = translation;
    --touchCount;
    gestureEdited(true);
    return;
  }
  convertToViewVertices();
  for (Point& v : mQuad.vertices)
    v = {v.x + float(translation.x - lastTransPoint.x), v.y + float(translation.y - lastTransPoint.y)};
  lastTransPoint = translation;
  gestureEdited(false);
}

void KPFreeTransformView::centredStep(const plat::ui::GestureRecognizer& gesture, double value,
                                      CentredGesture kind) {
  double& last = this->*kind.last;
  if (ended(gesture.state())) {
    --touchCount;
    last = kind.endValue;
    gestureEdited(true);
    return;
  }
  if (gesture.state() == GestureState::Began) {
    ++touchCount;
    last = kind.startsFromValue ? value : kind.endValue;
    mGestureCenter = gesture.locationInView(this);
  }
  convertToViewVertices();
  for (Point& v : mQuad.vertices) v = kind.edit(v, mGestureCenter, value - last);
  last = value;
  gestureEdited(false);
}

void KPFreeTransformView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  // The step adds the change of scale: 1.2 then 1.5 scales by 1.2, then 1.3.
  centredStep(pinch, pinch.scale(),
              {&KPFreeTransformView::lastScale, 1, false, [](Point p, Point centre, double step) {
                 return oZUtility::scalePointFromPointWithScale(p, centre, float(1 + step));
               }});
}

void KPFreeTransformView::rotate(plat::ui::RotationGestureRecognizer& rotation) {
  centredStep(rotation, rotation.rotation(),
              {&KPFreeTransformView::lastRotation, 0, true, [](Point p, Point centre, double step) {
                 return oZUtility::rotatePointWithMidPointWithAngle(p, centre, float(step));
               }});
}

void KPFreeTransformView::publishParams() {
  const auto settings = store();
  if (!settings->finalChange() && (clockNow() - mLastPublishTime) * 1000 < kPublishIntervalMs) return;
  if (settings->freeTransformReset()) {
    settings->setFreeTransformReset(false);
    mQuad.coordinates = KPLayerQuad::kRestCorners;
    convertToViewVertices();
    updateParams();
    setNeedsDisplay();
  }
  plat::Value::Dictionary corners;
  corners.set(KPFreeTransformFilter::kParamsKey, mParams.toValue());
  publishStoreKeys({}, corners);
}

void KPFreeTransformView::setupMagnifyingGlassAt(const std::shared_ptr<plat::ui::Touch>& touch) {
  if (!mLoupeGlassTimer) return;
  mLoupeGlassTimer.reset();
  mLoupe.showAtTouch(touch);
  if (mLoupe.hidden() || mLoupUpdateTimer) return;
  const std::weak_ptr<KPFreeTransformView> weak =
      std::static_pointer_cast<KPFreeTransformView>(shared_from_this());
  mLoupUpdateTimer = plat::Timer::scheduled(kLoupeRefresh, true, [weak](plat::Timer&) {
    if (const auto self = weak.lock()) self->updateLoup();
  });
}

void KPFreeTransformView::updateLoup() {
  if (!loupNeedsUpdate) return;
  if (const auto& loupe = mLoupe.view()) loupe->updateScreen();
  loupNeedsUpdate = false;
}

void KPFreeTransformView::stopLoupe() {
  for (auto* timer : {&mLoupeGlassTimer, &mLoupUpdateTimer}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
  mLoupe.hideAnimated();
}

void KPFreeTransformView::draw(plat::graphics::GraphicsContext& context) {
  if (mZoomEnabled) return;
  convertToViewVertices();
  const Corners& v = mQuad.vertices;
  for (size_t k = 0; k < v.size(); ++k) drawLine(context, v[k], v[(k + 1) % v.size()], 1);
  const int32_t g = store()->freeTransformGridSize();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (g > 0 && ui) {
    const plat::Rect r = ui->getImageRectOnScreen();
    for (int k = 0; k <= g; ++k) {
      const double x = r.origin.x + r.size.width * k / g, y = r.origin.y + r.size.height * k / g;
      drawLine(context, {x, r.origin.y}, {x, r.origin.y + r.size.height}, kGridAlpha);
      drawLine(context, {r.origin.x, y}, {r.origin.x + r.size.width, y}, kGridAlpha);
    }
  }
  for (const Point& corner : v) handledrawing::drawFilledHandle(context, corner, kHandleRadius);
}
