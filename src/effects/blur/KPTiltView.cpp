#include "effects/blur/KPTiltView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "effects/blur/KPFreeTransformFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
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

void KPTiltView::convertToViewVertices() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const int index = oZAppData::getAppData()->layerStack().currentLayerIndex();
  for (size_t k = 0; k < mCoordinates.size(); ++k)
    mVertices[k] = ui->convertLayerPointToViewPointForLayer(mCoordinates[k], index).value_or(mVertices[k]);
}

void KPTiltView::convertToTextureVertices() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  for (size_t k = 0; k < mVertices.size(); ++k)
    mCoordinates[k] = ui->convertViewPointToCurrentLayerPoint(mVertices[k]).value_or(mCoordinates[k]);
}

void KPTiltView::updateParams() {
  convertToTextureVertices();
  const auto clip = [](double v) { return 2 * v - 1; };
  mParams.TL_X = clip(mCoordinates[0].x), mParams.TL_Y = clip(mCoordinates[0].y);
  mParams.TR_X = clip(mCoordinates[1].x), mParams.TR_Y = clip(mCoordinates[1].y);
  mParams.BR_X = clip(mCoordinates[2].x), mParams.BR_Y = clip(mCoordinates[2].y);
  mParams.BL_X = clip(mCoordinates[3].x), mParams.BL_Y = clip(mCoordinates[3].y);
}

void KPTiltView::tilt(Point previous, Point location) {
  convertToViewVertices();
  const double diagonal = std::hypot(bounds().size.width, bounds().size.height);
  if (!(diagonal > 0)) return;
  const double u = (previous.y - location.y) / diagonal, w = (previous.x - location.x) / diagonal;
  mRotationY += u;
  plat::logInfo("Delta Y = {:f}", u);
  const double a = 1 + u, s = 1 + w;
  double cx = 0, cy = 0;
  for (const Point& v : mVertices) cx += v.x / 4, cy += v.y / 4;
  cx = float(cx), cy = float(cy);
  auto& [tl, tr, br, bl] = mVertices;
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
  if ((now - mLastTouchTime) * 1000 < kDefaultPublishIntervalMs) return;
  mLastTouchTime = now;
  tilt(touches.front()->previousLocationInView(this), touches.front()->locationInView(this));
  updateParams();
  store()->setFinalChange(false);
  publishParams();
}

void KPTiltView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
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
  if (!settings->finalChange() && (clockNow() - mLastPublishTime) * 1000 < kDefaultPublishIntervalMs) return;
  if (settings->freeTransformReset()) {
    settings->setFreeTransformReset(false);
    mCoordinates = mOriginalCoordinates;
    convertToViewVertices();
    updateParams();
  }
  plat::Value::Dictionary corners;
  corners.set(KPFreeTransformFilter::kParamsKey, mParams.toValue());
  publishStoreKeys({}, corners);
}
