/*
 * Bends a grid over the current layer with touch strokes and publishes it to the mesh filter. The
 * mode is read from the store: refine moves the grid directly from move events, while twirl and
 * restore only record the finger's position and let a repeating timer do the work. A finished
 * stroke goes through endedStroke, which takes the snapshot that a cancelled stroke returns to and
 * commits an undo step if the grid changed. Touches do nothing to the grid until the first layout
 * has made it. The mask is built on a background queue and handed over under maskLock_.
 */
#include "effects/blur/KPMeshView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPUndoRedoManager.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMeshFilter.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "uikit/oZInfoView.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

std::shared_ptr<KPDataUIInterface> canvas() {
  return KPDataUIInterface::getDataUIInterface();
}

// Empty when there is no touch, no canvas or no conversion; callers then keep their previous
// point. Refine works in layer coordinates, twirl and restore in base coordinates, so a point from
// one brush must not be fed to the other.
std::optional<Point> touchPoint(const plat::ui::TouchList& touches, const plat::ui::View* view, bool inBase) {
  const auto ui = canvas();
  if (touches.empty() || !ui) return std::nullopt;
  const Point at = touches.front()->locationInView(view);
  return inBase ? ui->convertViewPointToBasePoint(at) : ui->convertViewPointToCurrentLayerPoint(at);
}

double zoomScale() {
  const auto ui = canvas();
  return ui ? double(ui->zoomInfo().zoomScale) : 1.0;
}

}  // namespace

KPMeshView::KPMeshView(plat::Rect frame) : KPToolView(frame) {
  setBackgroundColor(plat::graphics::Color::clear());
}

// The timer goes first so that no tick is left scheduled while the store's mesh group is reset.
KPMeshView::~KPMeshView() {
  stopTimer();
  store()->resetMesh();
}

int32_t KPMeshView::mode() {
  return store()->meshDistortType();
}

// Multiplies the image's on-screen size by the layer's own scale, per axis: an 800 x 600 image
// with a layer scale of 0.5 gives 400 x 300. Without a canvas the size is zero.
plat::Size KPMeshView::getImageRect() const {
  const auto ui = canvas();
  if (!ui) return {0, 0};
  const plat::Rect rect = ui->getImageRectOnScreen();
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  return {rect.size.width * placement.scale.width, rect.size.height * placement.scale.height};
}

void KPMeshView::layoutSubviews() {
  initMesh();
}

void KPMeshView::initMesh() {
  // Layout can run many times, and a new grid would throw away the user's warp, so the first one
  // is kept along with its cell counts.
  if (mGrid) return;
  const plat::Size shown = getImageRect();
  const auto [x, y] = KPMeshGrid::sizeForShownSize(shown.width, shown.height);
  mGrid = std::make_unique<KPMeshGrid>(x, y);
  mUseHighResolution = true;
  convertPointToGLPoints();
}

void KPMeshView::initializeVertices() {
  if (mGrid) mGrid->initializeVertices();
}

void KPMeshView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  mTouchCount += int(touches.size());
  if (!mGrid) return;
  switch (mode()) {
    case kRefine:
      beganRefine(touches);
      break;
    case kTwirlLeft:
    case kTwirlRight:
    case kReset:
      beganTicking(touches, event);
      break;
    default:
      break;
  }
}

void KPMeshView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  // The count covers touches from separate events, so a second finger that lands later also stops
  // the brush from following.
  if (mTouchCount > 1 || !mGrid) return;
  const double now = clockNow();
  // Moves closer together than about 16.7 ms are dropped. No distance is lost in refine:
  // mLastPoint stays at the last handled position, so the next accepted move spans the gap.
  if ((now - mLastTouchTime) * 1000 < kMoveIntervalMs) return;
  mLastTouchTime = now;
  switch (mode()) {
    case kRefine:
      movedRefine(touches, event);
      break;
    case kTwirlLeft:
    case kTwirlRight:
    case kReset:
      // Only the brush point moves here; the running timer picks it up on its next tick.
      if (const auto p = touchPoint(touches, this, true)) mLastPoint = *p;
      break;
    default:
      break;
  }
}

void KPMeshView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // Clamped because an end arriving after a cancel, which zeroes the count, would otherwise make
  // it negative.
  mTouchCount = std::max(0, mTouchCount - int(touches.size()));
  // Must precede endedStroke, whose publication could otherwise be swallowed by the throttle.
  store()->setFinalChange(true);
  const int32_t current = mode();
  if (!mGrid || !(current == kRefine || current == kTwirlLeft || current == kTwirlRight || current == kReset))
    return;
  endedStroke();
}

void KPMeshView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
  store()->setFinalChange(true);
  const int32_t current = mode();
  if (!mGrid || !(current == kRefine || current == kTwirlLeft || current == kTwirlRight || current == kReset))
    return;
  cancelledStroke();
}

void KPMeshView::beganRefine(const plat::ui::TouchList& touches) {
  if (const auto p = touchPoint(touches, this, false)) mLastPoint = *p;
  mTouchMoveCount = 0;
  mSomethingChanged = false;
}

void KPMeshView::movedRefine(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (event.allTouches().size() >= 2) return;
  const auto p = touchPoint(touches, this, false);
  if (!p) return;
  ++mTouchMoveCount;
  // Each anchoring move shifts the starting point without bending anything. With kAnchorMoves at
  // 2, moves 1 and 2 return here and move 3 drags the grid from where move 2 ended.
  if (mTouchMoveCount <= kAnchorMoves) {
    mLastPoint = *p;
    return;
  }
  // The equality makes the switch to the coarse grid happen once per stroke, on the first move
  // that bends it.
  if (mTouchMoveCount == kAnchorMoves + 1) mUseHighResolution = false;
  // Holding a shared pointer keeps this mask alive through the call even if the background queue
  // swaps in a new one meanwhile.
  const auto protection = mask();
  mGrid->movePointsFromToPoint(mLastPoint, *p, getImageRect(), store()->meshDistortDistance(), zoomScale(),
                               protection.get());
  mLastPoint = *p;
  mSomethingChanged = true;
  convertPointToGLPoints();
}

// The snapshot is taken even if nothing changed. The fine grid is restored before publishing, so
// the final strip is a full-quality one, and the undo step is written last.
void KPMeshView::endedStroke() {
  stopTimer();
  mGrid->takeSnapshot();
  mUseHighResolution = true;
  convertPointToGLPoints();
  if (mSomethingChanged) commitAction();
  mSomethingChanged = false;
}

// Drops whatever the stroke did by returning to the snapshot; no undo step is committed.
void KPMeshView::cancelledStroke() {
  stopTimer();
  mGrid->restoreSnapshot();
  convertPointToGLPoints();
}

void KPMeshView::beganTicking(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (event.allTouches().size() >= 2) return;
  if (const auto p = touchPoint(touches, this, true)) mLastPoint = *p;
  // A timer that is still valid is reused, since two at once would double the brush's speed. The
  // brush point has already been refreshed above.
  if (ticking()) return;
  mSomethingChanged = false;
  // The view owns the timer, so a strong capture would form a cycle and the destructor would never
  // run. It also means the view must be owned by a shared pointer before it gets touches.
  const std::weak_ptr<KPMeshView> weakSelf = std::static_pointer_cast<KPMeshView>(shared_from_this());
  mResetTimer = plat::Timer::scheduled(kTickSeconds, true, [weakSelf](plat::Timer& timer) {
    const auto view = weakSelf.lock();
    if (!view) {
      timer.invalidate();
      return;
    }
    view->mode() == kReset ? view->meshReset() : view->meshTwirl();
  });
}

bool KPMeshView::ticking() const {
  return mResetTimer && mResetTimer->isValid();
}

void KPMeshView::stopTimer() {
  if (mResetTimer) mResetTimer->invalidate();
  mResetTimer.reset();
}

// Marks the stroke as changed on every tick, so a stroke that ends before its first tick commits
// nothing.
void KPMeshView::meshReset() {
  if (!mGrid) return;
  const auto ui = canvas();
  mGrid->resetTick(mLastPoint, ui ? ui->getImageRect().size : plat::Size{0, 0});
  mSomethingChanged = true;
  convertPointToGLPoints();
}

void KPMeshView::meshTwirl() {
  if (!mGrid) return;
  // Both twirl directions use the same step angle with opposite signs.
  const float angle = mode() == kTwirlRight ? -KPMeshGrid::kTwirlAngle : KPMeshGrid::kTwirlAngle;
  mGrid->twirlTick(mLastPoint, getImageRect(), zoomScale(), angle);
  mSomethingChanged = true;
  convertPointToGLPoints();
}

void KPMeshView::commitAction() {
  const auto manager = oZAppData::getAppData()->featureUndoRedoManager();
  if (!manager || !mGrid) return;
  // The file is written before the action is committed, so a failed write does not add a step with
  // nothing behind it.
  if (mGrid->writeStep(manager->pathForCurrentAction())) manager->commitAction(kStepName);
}

// Needs an existing grid; undo and redo check for it first. The snapshot follows the loaded step
// so that cancelling the next stroke returns here and not to the grid from before the undo or
// redo.
bool KPMeshView::loadStep(const std::filesystem::path& path) {
  if (mGrid->readStep(path) != KPMeshGrid::StepRead::Loaded) return false;
  mGrid->takeSnapshot();
  return true;
}

void KPMeshView::undo() {
  const auto manager = oZAppData::getAppData()->featureUndoRedoManager();
  if (!manager || !mGrid) return;
  const auto path = manager->undo();
  if (!path) {
    oZInfoView::showMessage(L("Nothing to undo"));
    return;
  }
  // The state before the first step has no file; an unreadable step is
  // treated the same way.
  if (!loadStep(*path)) mGrid->initializeVertices();
  // Marked final so that the throttle cannot hold back the restored grid.
  store()->setFinalChange(true);
  convertPointToGLPoints();
}

void KPMeshView::redo() {
  const auto manager = oZAppData::getAppData()->featureUndoRedoManager();
  if (!manager || !mGrid) return;
  const auto path = manager->redo();
  if (!path) {
    oZInfoView::showMessage(L("Nothing to redo"));
    return;
  }
  // Unlike undo, a failed load does not fall back to the resting grid, because redo has no
  // fileless starting state to return to.
  if (!loadStep(*path)) plat::logWarning("Warp: redo left the grid as it was");
  store()->setFinalChange(true);
  convertPointToGLPoints();
}

void KPMeshView::maskToolsDone() {
  if (oZAppData::getAppData()->selectionTarget()) initMask();
}

void KPMeshView::initMask() {
  const auto app = oZAppData::getAppData();
  const auto selection = app->selectionTarget();
  if (!selection) return;
  const std::weak_ptr<KPMeshView> weakSelf = std::static_pointer_cast<KPMeshView>(shared_from_this());
  app->backgroundQueue().async([weakSelf, selection] {
    // Copying, reading back and blurring all happen off the calling thread, on a copy whose longer
    // side is bounded by kMaskMaxSide.
    const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaskMaxSide, selection->size());
    const auto copy = KPMetalImage::createWithSize(size);
    if (!copy) return;
    copy->copyImage(selection);
    const auto pixels = copy->getPixelRepresentation();
    if (!pixels || pixels->isEmpty()) return;
    // The blur parameter is inversely proportional to the longer side: 64000 / 1600 gives 40.
    // Softened alpha lets the brush's protection fade at the selection's edge.
    pixels->stackBlurOnlyAlpha(kMaskBlurScale / std::max(pixels->width(), pixels->height()));
    // The view is locked only after the slow work, so the task does not keep a closed view alive
    // during it; the result is then simply dropped.
    if (const auto view = weakSelf.lock()) {
      std::lock_guard lock(view->maskLock_);
      view->mMask = pixels;
    }
  });
}

std::shared_ptr<const oZImage> KPMeshView::mask() const {
  std::lock_guard lock(maskLock_);
  return mMask;
}

void KPMeshView::convertPointToGLPoints() {
  if (!mGrid) return;
  const double now = clockNow();
  // Only non-final changes are throttled. A skipped one stays in the grid and goes out with the
  // next publication.
  if (!store()->finalChange() && (now - mLastPublishTime) * 1000 < kDefaultPublishIntervalMs) return;
  mLastPublishTime = now;
  const std::vector<float> strip = mGrid->strip(mUseHighResolution);
  plat::Value params = plat::Value::dictionary();
  params[KPMeshFilter::kVerticesKey] = plat::Value::data(strip.data(), strip.size() * sizeof(float));
  // Counts floats, not vertices, matching the byte length above divided by sizeof(float).
  params[KPMeshFilter::kVerticesCountKey] = int64_t(strip.size());
  params[KPMeshFilter::kHighResSizeXKey] = mGrid->highResSizeX();
  params[KPMeshFilter::kHighResSizeYKey] = mGrid->highResSizeY();
  params[KPMeshFilter::kLowResSizeXKey] = mGrid->lowResSizeX();
  params[KPMeshFilter::kLowResSizeYKey] = mGrid->lowResSizeY();
  params[KPMeshFilter::kUseHighResolutionKey] = mUseHighResolution;
  params["mustRender"] = mUseHighResolution;
  // A fresh number for each publication tells successive grids apart even when their sizes are
  // equal.
  params[KPMeshFilter::kParamIDKey] = ++mParamID;
  pushParams(std::move(params));
}
