#include "effects/blur/KPVignetteView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"

using plat::Point;
using plat::ui::GestureState;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

bool finished(GestureState state) {
  return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

}  // namespace

KPVignetteView::KPVignetteView(plat::Rect frame) : KPToolView(frame) {}

KPVignetteView::~KPVignetteView() {
  store()->resetVignette();
}

void KPVignetteView::didMake() {
  KPToolView::didMake();
  setupGestureRecognizers();
}

void KPVignetteView::setupGestureRecognizers() {
  using namespace plat::ui;
  const std::weak_ptr<KPVignetteView> weakSelf = std::static_pointer_cast<KPVignetteView>(shared_from_this());
  mPinchRecognizer = GestureRecognizer::make<PinchGestureRecognizer>([weakSelf](auto& recognizer) {
    if (auto view = weakSelf.lock()) view->scale(static_cast<PinchGestureRecognizer&>(recognizer));
  });
  mPinchRecognizer->setDelegate(std::shared_ptr<GestureRecognizerDelegate>(weakSelf.lock()));
  addGestureRecognizer(mPinchRecognizer);
}

void KPVignetteView::removeGestureRecognizers() {
  if (mPinchRecognizer) removeGestureRecognizer(mPinchRecognizer);
  mPinchRecognizer.reset();
}

bool KPVignetteView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer&) {
  return dynamic_cast<plat::ui::PanGestureRecognizer*>(&asking) == nullptr;
}

void KPVignetteView::layoutSubviews() {
  KPToolView::layoutSubviews();
  enableZoom(mZoomEnabled);
}

void KPVignetteView::enableZoom(bool enable) {
  mZoomEnabled = enable;
  setUserInteractionEnabled(!enable);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(!enable);
  setNeedsDisplay();
}

void KPVignetteView::scale(plat::ui::PinchGestureRecognizer& pinch) {
  const GestureState state = pinch.state();
  if (state == GestureState::Began) mLastScale = 1;
  if (finished(state)) {
    mLastScale = 1;
  } else {
    const float s = float(pinch.scale());
    const float radius = store()->vignetteRadius() * (s - mLastScale + 1);
    store()->setVignetteRadius(std::clamp(radius, kMinRadius, kMaxRadius));
    mLastScale = s;
    setNeedsDisplay();
  }
  store()->setFinalChange(finished(state));
  publishParams();
}

void KPVignetteView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
  mNumMoves = 0;
  if (!touches.empty()) mLastPoint = touches.front()->locationInView(this);
}

void KPVignetteView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount > 1 || touches.empty()) return;
  const Point t = touches.front()->locationInView(this);
  if (t.x == mLastPoint.x && t.y == mLastPoint.y) return;
  ++mNumMoves;
  if (!mZoomEnabled) mLastPoint = t;
}

void KPVignetteView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  const int before = mTouchCount;
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  if (before > 0 && mTouchCount == 0 && mNumMoves <= kTapMoves) enableZoom(!mZoomEnabled);
}

void KPVignetteView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
}

void KPVignetteView::publishParams() {
  publishStoreKeys({"vignetteBrightness", "vignetteFade", "vignetteBlur", "vignetteRadius"});
}

plat::Rect KPVignetteView::ellipseRect() const {
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  Point p0{0, 0}, px{1, 0}, py{0, 1};
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) {
    p0 = ui->convertBlendInfoPointToViewPointForBlendInfo(p0, placement);
    px = ui->convertBlendInfoPointToViewPointForBlendInfo(px, placement);
    py = ui->convertBlendInfoPointToViewPointForBlendInfo(py, placement);
  }
  const double w = px.x - p0.x, h = py.y - p0.y;
  const double radius = store()->vignetteRadius();
  const double width = w * radius, height = h * radius;
  return {p0.x + (w - width) / 2, p0.y + (h - height) / 2, width, height};
}

void KPVignetteView::draw(plat::graphics::GraphicsContext& context) {
  if (mZoomEnabled) return;
  const plat::Rect box = ellipseRect();
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.translateBy(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
  context.rotateBy(double(KPGradientToolView::layerPlacement().angle));
  KPGradientToolView::strokeTwice(
      context,
      plat::graphics::Path::ellipseInRect(
          {-box.size.width / 2, -box.size.height / 2, box.size.width, box.size.height}),
      0.6);
}
