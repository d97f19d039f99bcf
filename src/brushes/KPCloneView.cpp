/*
 * Handles the Clone brush's touches, which either drag the source marker or paint from it. The
 * first touch decides which: close to the source it starts a drag, elsewhere it fixes the clone
 * offset and begins a stroke. Source, offset and finger position are kept in layer coordinates,
 * and the circle and cross are placed from them again whenever the view changes. Stroke events go
 * out as dictionaries with the keys KPCloneFilter reads.
 */
#include "brushes/KPCloneView.h"

#include <algorithm>

#include "brushes/KPBrushIndicator.h"
#include "core/KPFormatUtil.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "uikit/oZAppCoverView.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// Yields nothing while there is no data interface or the point cannot be converted; callers then
// fall back to an earlier point or leave things as they are.
std::optional<Point> toLayer(Point inView) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->convertViewPointToCurrentLayerPoint(inView) : std::nullopt;
}

std::optional<Point> toView(Point inLayer) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->convertCurrentLayerPointToViewPoint(inLayer) : std::nullopt;
}

std::shared_ptr<plat::ui::ImageView> marker(const std::string& name) {
  auto view = plat::ui::View::make<plat::ui::ImageView>(
      plat::Rect{0, 0, KPCloneView::kMarkerSide, KPCloneView::kMarkerSide});
  view->setImage(oZUtility::imageNamed(name).value_or(plat::graphics::Image{}));
  // The markers lie on top of this view, so they must let touches through for the source to be
  // grabbed.
  view->setUserInteractionEnabled(false);
  return view;
}

}  // namespace

KPCloneView::KPCloneView(plat::Rect frame)
    : KPToolView(frame),
      mCircleView(marker("cloneCircle")),
      mCrossView(marker("cloneCross")),
      mBrushIndicator(std::make_unique<KPBrushIndicator>()) {
  // The source starts at the layer point under the middle of the view, or at the layer's own
  // middle when no conversion is possible yet.
  cloneStartPoint_ = toLayer({frame.size.width / 2, frame.size.height / 2}).value_or(Point{0.5, 0.5});
  addSubview(mCircleView);
  addSubview(mCrossView);
  mCrossView->setAlpha(0);
}

KPCloneView::~KPCloneView() = default;

void KPCloneView::layoutSubviews() {
  KPToolView::layoutSubviews();
  positionCircle();
  positionCross();
}

// The markers are placed in view coordinates but belong to layer points, so a zoom would leave
// them behind without this.
void KPCloneView::scrollViewZoomed() {
  positionCircle();
  positionCross();
}

void KPCloneView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (touches.empty()) return;
  mNumberOfTouches += static_cast<int64_t>(touches.size());
  const Point p = touches.front()->locationInView(this);
  mLastTouchPoint = toLayer(p).value_or(mLastTouchPoint);
  const auto source = toView(cloneStartPoint_);
  // The distance is measured in view coordinates, so the grab area keeps its size on the screen at
  // any zoom.
  if (source && oZUtility::distanceOfPointFromPoint(p, *source) <= kSourceGrabDistance) {
    mCloneSourceMoving = true;
    paining_ = false;
    return;
  }
  mCloneSourceMoving = false;
  paining_ = true;
  // The offset runs from the finger to the source and stays fixed for the stroke. With the source
  // at (0.5, 0.5) and a touch at (0.7, 0.6) it is (-0.2, -0.1).
  cloneDelta_ = {cloneStartPoint_.x - mLastTouchPoint.x, cloneStartPoint_.y - mLastTouchPoint.y};
  currentClonePoint_ = mLastTouchPoint;
  store()->setFinalChange(true);
  computeAndPushEventsEventType(touches, 0);
  showIndicatorAt(p);
}

void KPCloneView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // With more than one finger down, moves neither paint nor drag the source.
  if (mNumberOfTouches > 1 || touches.empty()) return;
  const Point p = touches.front()->locationInView(this);
  const auto q = toLayer(p);
  if (!q) return;
  if (mCloneSourceMoving) {
    // The source moves by the finger's step, not to the finger, so grabbing the circle off its
    // centre does not make it jump. The last point has to be renewed after each step for this to
    // work.
    cloneStartPoint_ = {cloneStartPoint_.x + q->x - mLastTouchPoint.x,
                        cloneStartPoint_.y + q->y - mLastTouchPoint.y};
    mLastTouchPoint = *q;
    positionCircle();
    positionCross();
    return;
  }
  if (!paining_) return;
  // Stored before the push, which falls back to this point when its own conversion fails.
  mLastTouchPoint = *q;
  computeAndPushEventsEventType(touches, 1);
  positionCross();
  showIndicatorAt(p);
  currentClonePoint_ = *q;
}

void KPCloneView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  mNumberOfTouches = std::max<int64_t>(mNumberOfTouches - 1, 0);
  // Cleared before positionCross() is called, which hides the cross when no stroke is going on.
  paining_ = false;
  mCloneSourceMoving = false;
  // Also after a drag of the source: the pass finds no stroke to end.
  store()->setFinalChange(true);
  computeAndPushEventsEventType(touches, 2);
  positionCircle();
  positionCross();
  mBrushIndicator->hide();
}

void KPCloneView::touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // A cancel resets the count to 0 whatever number of touches it reports.
  mNumberOfTouches = 0;
  paining_ = false;
  mCloneSourceMoving = false;
  store()->setFinalChange(true);
  computeAndPushEventsEventType(touches, 3);
  positionCross();
  mBrushIndicator->hide();
}

bool KPCloneView::computeAndPushEventsEventType(const plat::ui::TouchList& touches, int type) {
  if (touches.empty()) return false;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const Point point = toLayer(touches.front()->locationInView(this)).value_or(mLastTouchPoint);
  const auto settings = store();
  plat::Value::Dictionary extra;
  extra.set("brushImageRect", plat::Value::array({0.0, 0.0, 1.0, 1.0}));
  extra.set("brushPoint", KPFormatUtil::arrayFromPoint(point));
  extra.set("brushCount", static_cast<int64_t>(touches.size()));
  extra.set("brushType", type);
  extra.set("brushZoom", static_cast<double>(ui ? ui->zoomInfo().zoomScale : 0));
  extra.set("brushUndo", false);
  extra.set("brushRedo", false);
  extra.set("cloneDelta", KPFormatUtil::arrayFromPoint(cloneDelta_));
  // This is the source marker's point; despite its name, currentClonePoint_ holds the finger's
  // position and is used only to place the cross.
  extra.set("clonePoint", KPFormatUtil::arrayFromPoint(cloneStartPoint_));
  // The flips are read from the store for each event, so a change made during a stroke reaches the
  // next dictionary.
  extra.set("cloneFlipH", settings->cloneFlipHorizontal());
  extra.set("cloneFlipV", settings->cloneFlipVertical());
  // Held points are added before publishing and the outcome is reported after it, so moves that
  // were not sent go out with a later event.
  mHeldMoves.addToDictionary(extra, type);
  const bool pushed = publishStoreKeys({}, extra);
  mHeldMoves.published(pushed, type, point);
  return pushed;
}

void KPCloneView::centreMarkerOnLayerPoint(plat::ui::ImageView& view, Point layerPoint) {
  const auto centre = toView(layerPoint);
  // Without a conversion the marker keeps its last frame.
  if (!centre) return;
  view.setFrame({centre->x - kMarkerSide / 2, centre->y - kMarkerSide / 2, kMarkerSide, kMarkerSide});
}

void KPCloneView::positionCircle() {
  centreMarkerOnLayerPoint(*mCircleView, cloneStartPoint_);
}

void KPCloneView::positionCross() {
  const double alpha = paining_ ? 1 : 0;
  if (mCrossView->alpha() != alpha) mCrossView->setAlpha(alpha);
  if (!paining_) return;
  const auto settings = store();
  const double sx = settings->cloneFlipHorizontal() ? -1 : 1;
  const double sy = settings->cloneFlipVertical() ? -1 : 1;
  const Point c = cloneStartPoint_;
  const Point d = cloneDelta_;
  const Point u = currentClonePoint_;
  // Mirrors the finger's travel about the source. With source 0.5, offset -0.2 and the finger at
  // 0.8, the travel is 0.1, so the cross stands at 0.6, or at 0.4 when flipped. At the first touch
  // the travel is 0 and the cross lies on the source either way.
  centreMarkerOnLayerPoint(*mCrossView, {c.x + sx * (u.x - c.x + d.x), c.y + sy * (u.y - c.y + d.y)});
}

void KPCloneView::showIndicatorAt(Point point) {
  mBrushIndicator->showInAtWithDiameter(*this, point, store()->paintBrushSize());
}

void KPCloneView::pushRequest(bool undo) {
  oZAppCoverView::coverAppWithMessageShowActivity(undo ? L("Undo...") : L("Redo..."), true);
  ++mParamID;
  // The undo and redo keys are the ones KPCloneFilter names in undoKey() and redoKey(), and
  // exactly one of them is true. The raised number tells repeated requests apart.
  pushParams(plat::Value::dictionary(
      {{"brushUndo", undo}, {"brushRedo", !undo}, {"mustRender", true}, {"paramID", mParamID}}));
}

void KPCloneView::undo() {
  pushRequest(true);
}

void KPCloneView::redo() {
  pushRequest(false);
}
