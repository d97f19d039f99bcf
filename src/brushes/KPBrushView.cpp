/*
 * Turns touches into dictionaries for the brush pass and moves the brush outline along with the
 * finger. The four touch handlers share computeAndPushEventsEventType, which converts the first
 * touch to layer coordinates, adds the moves held back so far and publishes the result. Undo and
 * redo take a separate route through pushRequest and carry no touch point.
 */
#include "brushes/KPBrushView.h"

#include "brushes/KPBrushIndicator.h"
#include "brushes/KPHeldMoves.h"
#include "core/KPFormatUtil.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Touch.h"
#include "uikit/oZAppCoverView.h"

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPBrushView::KPBrushView(plat::Rect frame)
    : KPToolView(frame), mBrushIndicator(std::make_unique<KPBrushIndicator>()) {}

// The extra size lives in the shared settings store and would outlast this view, so it is set back
// to 0 here.
KPBrushView::~KPBrushView() {
  mBrushIndicator->hide();
  store()->setPaintBrushExtraSize(0);
}

void KPBrushView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Set before the event is published, as for ended and cancelled touches; moves leave the flag
  // alone.
  store()->setFinalChange(true);
  computeAndPushEventsEventType(touches, 0);
  if (!touches.empty()) showIndicatorAt(touches.front()->locationInView(this));
}

void KPBrushView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  computeAndPushEventsEventType(touches, 1);
  if (!touches.empty()) showIndicatorAt(touches.front()->locationInView(this));
}

void KPBrushView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  store()->setFinalChange(true);
  computeAndPushEventsEventType(touches, 2);
  mBrushIndicator->hide();
}

void KPBrushView::touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  store()->setFinalChange(true);
  computeAndPushEventsEventType(touches, 3);
  mBrushIndicator->hide();
}

bool KPBrushView::computeAndPushEventsEventType(const plat::ui::TouchList& touches, int type) {
  if (touches.empty()) return false;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const plat::Point inView = touches.front()->locationInView(this);
  const plat::Point point =
      ui ? ui->convertViewPointToCurrentLayerPoint(inView).value_or(plat::Point{}) : inView;
  plat::Value::Dictionary extra;
  // The order matters: the held points go into the dictionary before it is published, and
  // published() is then told whether it went out, so that a move held back can travel with the
  // next one.
  mHeldMoves.addToDictionary(extra, type);
  extra.set("point", KPFormatUtil::arrayFromPoint(point));
  extra.set("count", static_cast<int64_t>(touches.size()));
  extra.set("type", type);
  extra.set("zoom", static_cast<double>(ui ? ui->zoomInfo().zoomScale : 0));
  extra.set("shouldRender", true);
  extra.set("apply", false);
  extra.set("undo", false);
  extra.set("redo", false);
  extra.set("imageRect", plat::Value::array({0.0, 0.0, 1.0, 1.0}));
  const bool pushed = publishStoreKeys({}, extra);
  mHeldMoves.published(pushed, type, point);
  return pushed;
}

void KPBrushView::showIndicatorAt(plat::Point point) {
  const auto settings = store();
  // A size of 40 with 10 extra gives an outline of 45. The point is in view coordinates, unlike
  // the layer point sent to the pass.
  mBrushIndicator->showInAtWithDiameter(
      *this, point, settings->paintBrushSize() + settings->paintBrushExtraSize() - kOutlineInset);
}

void KPBrushView::pushRequest(bool undo) {
  oZAppCoverView::coverAppWithMessageShowActivity(undo ? L("Undo...") : L("Redo..."), true);
  // A new number for each request makes two undos in a row differ from one another.
  ++mParamID;
  pushParams(
      plat::Value::dictionary({{"apply", false}, {"undo", undo}, {"redo", !undo}, {"paramID", mParamID}}));
}

void KPBrushView::undo() {
  pushRequest(true);
}

void KPBrushView::redo() {
  pushRequest(false);
}
