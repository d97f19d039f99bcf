/*
 * Turns one-finger drags into moves of the quad's corners and publishes the result as
 * free-transform parameters. A move runs tilt() on the view-space vertices, then updateParams(),
 * which derives the texture coordinates and mParams from them, then publishParams(). The store's
 * final-change flag must be set before publishing, since it decides whether the time limit
 * applies.
 */
#include "effects/blur/KPTiltView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "effects/blur/KPFreeTransformFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Touch.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

void KPTiltView::layoutSubviews() {
  KPToolView::layoutSubviews();
  convertToViewVertices();
}

void KPTiltView::updateParams() {
  convertToTextureVertices();
  mParams = mQuad.clipParams();
}

// Shifts are fractions of the view's diagonal. With a diagonal of 1000 and a drag up of 100, a is
// 1.1: a top corner 110 from the centre moves to 100, a bottom one 100 away moves to 110.
void KPTiltView::tilt(Point previous, Point location) {
  convertToViewVertices();
  const double diagonal = std::hypot(bounds().size.width, bounds().size.height);
  // Written as a negation so that a NaN diagonal is turned away as well as a zero one.
  if (!(diagonal > 0)) return;
  const double u = (previous.y - location.y) / diagonal, w = (previous.x - location.x) / diagonal;
  mRotationY += u;
  plat::logInfo("Delta Y = {:f}", u);
  const double a = 1 + u, s = 1 + w;
  double cx = 0, cy = 0;
  // The centre is averaged before any corner moves, so all eight updates below share it.
  for (const Point& v : mQuad.vertices) cx += v.x / 4, cy += v.y / 4;
  cx = float(cx), cy = float(cy);
  auto& [tl, tr, br, bl] = mQuad.vertices;
  tl.x = cx - (cx - tl.x) / a;
  tr.x = cx + (tr.x - cx) / a;
  br.x = cx - a * (cx - br.x);
  bl.x = cx + a * (bl.x - cx);
  tl.y = cy - (cy - tl.y) / s;
  bl.y = cy + (bl.y - cy) / s;
  tr.y = cy - s * (cy - tr.y);
  br.y = cy + s * (br.y - cy);
}

void KPTiltView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mTouchCount += int(touches.size());
}

void KPTiltView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount > 1 || touches.empty()) return;
  const double now = clockNow();
  // mLastTouchTime starts at -1e300, so the first move passes.
  if ((now - mLastTouchTime) * 1000 < kDefaultPublishIntervalMs) return;
  mLastTouchTime = now;
  tilt(touches.front()->previousLocationInView(this), touches.front()->locationInView(this));
  updateParams();
  store()->setFinalChange(false);
  publishParams();
}

void KPTiltView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // A cancel zeroes the count, so the clamp stops a later lift from taking it negative.
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  updateParams();
  store()->setFinalChange(true);
  publishParams();
}

void KPTiltView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
}

void KPTiltView::publishParams() {
  const auto settings = store();
  // Leaving here keeps a pending reset request in the store for the next publish that gets
  // through.
  if (!settings->finalChange() && (clockNow() - mLastPublishTime) * 1000 < kDefaultPublishIntervalMs) return;
  if (settings->freeTransformReset()) {
    settings->setFreeTransformReset(false);
    mQuad.coordinates = mOriginalCoordinates;
    // The vertices must follow the restored coordinates before updateParams() runs, because it
    // converts the vertices back and would otherwise bring the old corners in again.
    convertToViewVertices();
    updateParams();
  }
  plat::Value::Dictionary corners;
  corners.set(KPFreeTransformFilter::kParamsKey, mParams.toValue());
  publishStoreKeys({}, corners);
}
