/*
 * Turns touches and button presses into marking strokes, loupe movements and parameter
 * dictionaries for the removal pass. Touches go to the selection view, and a change in its stroke
 * count tells the pass to clear its redo. Pressing erase copies the painted selection into the
 * mark, raises a request number and leaves the canvas frozen under a cover. The render loop then
 * polls the pass's last result until that number appears, and only there are the cover and the
 * freeze lifted. Brush settings borrowed while the view lives are put back by the destructor.
 */
#include "brushes/KPObjectRemoverView.h"

#include "brushes/KPObjectRemoverFilter.h"
#include "brushes/KPSelectionView.h"
#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "features/KPSelectionSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMTLInvertFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZBlendGlassView.h"

namespace {

constexpr int kAlphaChannel = 8;
constexpr int kEraseButton = 3;
constexpr int kModeButton = 4;

std::shared_ptr<plat::ui::View> topMostView() {
  const auto controller = oZUtility::topMostController();
  return controller ? controller->view() : nullptr;
}

float canvasZoom() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->zoomInfo().zoomScale : 0.0f;
}

}  // namespace

// Built on first use and then kept for the life of the process, so state from an earlier touch or
// view stays in it until reset is called.
std::shared_ptr<oZBlendGlassView> KPObjectRemoverView::sharedLoupe() {
  static std::shared_ptr<oZBlendGlassView> loupe;
  if (!loupe) {
    loupe = plat::ui::View::make<oZBlendGlassView>(kLoupeSize);
    loupe->setShowEdges(true);
  }
  return loupe;
}

KPObjectRemoverView::KPObjectRemoverView(plat::Rect frame) : KPToolView(frame) {}

// Holds the set-up that needs shared_from_this, which cannot be used in the constructor because no
// shared pointer owns the object yet.
void KPObjectRemoverView::didMake() {
  KPToolView::didMake();
  const auto appData = oZAppData::getAppData();
  appData->setSelectionMaxResolution(kMaxResolution);
  KPObjectRemoverFilter::resetLastResult();
  selectionView_ = plat::ui::View::make<KPSelectionView>(bounds());
  selectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                      plat::ui::AutoresizingFlexibleHeight);
  addSubview(selectionView_);
  mInvertFilter = std::make_unique<KPMTLInvertFilter>(KPMetalContext::defaultContext());
  mInvertFilter->setChannels(kAlphaChannel);
  mLoupeHidden = true;
  const auto settings = appData->selectionSettings();
  // The user's brush values must be read before the two setters below overwrite them; the
  // destructor writes them back.
  mOriginalBrushSmoothness = settings->paintBrushSmoothness();
  mOriginalBrushSize = settings->paintBrushSize();
  settings->setPaintBrushSmoothness(kBrushSmoothness);
  settings->setPaintBrushSize(kBrushSize);
  sharedLoupe()->reset();
  appData->registerRenderObject(std::dynamic_pointer_cast<KPObjectRemoverView>(shared_from_this()));
}

// Undoes what didMake changed in the shared app data. The render object is unregistered by raw
// pointer, since shared_from_this no longer works during destruction. Without app data there is
// nothing left to restore.
KPObjectRemoverView::~KPObjectRemoverView() {
  dropLoupeTimer();
  const auto appData = oZAppData::getAppData();
  if (!appData) return;
  appData->unregisterRenderObject(this);
  appData->setSelectionMaxResolution(0);
  const auto settings = appData->selectionSettings();
  settings->setPaintBrushSmoothness(mOriginalBrushSmoothness);
  settings->setPaintBrushSize(mOriginalBrushSize);
  appData->featureSettings()->resetObjectRemover();
  KPObjectRemoverFilter::resetLastResult();
  appData->setSelectionTarget(nullptr);
}

// Clearing the pointer matters as much as invalidating: the timer's callback checks it and shows
// no loupe once it is null.
void KPObjectRemoverView::dropLoupeTimer() {
  if (mLoupeGlassTimer) mLoupeGlassTimer->invalidate();
  mLoupeGlassTimer.reset();
}

void KPObjectRemoverView::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  // Fingers add up over separate events, so a second finger that lands later brings the count to 2
  // and drops the waiting loupe timer.
  mNumberOfTouches += static_cast<int32_t>(touches.size());
  sharedLoupe()->reset();
  if (mNumberOfTouches == 1 && !touches.empty()) {
    std::weak_ptr<KPObjectRemoverView> weak =
        std::dynamic_pointer_cast<KPObjectRemoverView>(shared_from_this());
    std::weak_ptr<plat::ui::Touch> touch = touches.front();
    dropLoupeTimer();
    // The callback holds weak pointers, so a waiting timer keeps neither the view nor the touch
    // alive.
    mLoupeGlassTimer = plat::Timer::scheduled(kLoupeDelay, false, [weak, touch](plat::Timer&) {
      const auto self = weak.lock();
      const auto resting = touch.lock();
      // Only while the finger is still down.
      if (!self || !resting || !self->mLoupeGlassTimer) return;
      self->showMagnifyingGlassAtTouch(*resting);
      self->placeLoupe(*resting);
    });
  } else {
    dropLoupeTimer();
  }
  // Remembered before the canvas sees the touch; endTouch compares against it to learn whether the
  // touch changed the number of strokes.
  mNumberOfStrokesAtStart = selectionView_->numberOfStrokes();
  selectionView_->touchesBeganWithEvent(touches, event);
}

// Converts one touch into two coordinate spaces: the topmost view's for where the loupe sits, and
// the image view's for what it magnifies. Either is left as it was when its view is absent.
void KPObjectRemoverView::placeLoupe(const plat::ui::Touch& touch) {
  const auto loupe = sharedLoupe();
  loupe->setZoomScale(canvasZoom());
  if (const auto host = topMostView()) loupe->setTouchPoint(touch.locationInView(host.get()));
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (const auto imageView = ui ? ui->imageView() : nullptr)
    loupe->setImagePoint(touch.locationInView(imageView.get()));
}

void KPObjectRemoverView::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  if (mNumberOfTouches > 1 || touches.empty()) return;
  // Having a superview is the sign that the loupe has been put up; before the delay has passed
  // there is nothing to move.
  if (sharedLoupe()->superview()) placeLoupe(*touches.front());
  selectionView_->touchesMovedWithEvent(touches, event);
}

void KPObjectRemoverView::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                                const plat::ui::Event& event) {
  endTouch(touches, event, false);
}

void KPObjectRemoverView::touchesCancelledWithEvent(const plat::ui::TouchList& touches,
                                                    const plat::ui::Event& event) {
  endTouch(touches, event, true);
}

// Shared end of lifted and cancelled touches. A cancel sets the finger count to zero whatever it
// was, while a lift takes one off.
void KPObjectRemoverView::endTouch(const plat::ui::TouchList& touches, const plat::ui::Event& event,
                                   bool cancelled) {
  sharedLoupe()->hideAnimated();
  mNumberOfTouches = cancelled ? 0 : mNumberOfTouches - 1;
  dropLoupeTimer();
  mLoupeHidden = true;
  if (cancelled)
    selectionView_->touchesCancelledWithEvent(touches, event);
  else
    selectionView_->touchesEndedWithEvent(touches, event);
  // A touch that left the stroke count alone, such as one that drew nothing, must not cost the
  // user the redo steps.
  if (selectionView_->numberOfStrokes() != mNumberOfStrokesAtStart) publishFlags(false, false, true);
}

bool KPObjectRemoverView::shouldMagnifyShow() const {
  return oZSettings::getSettings().magnifierType() != 0;
}

void KPObjectRemoverView::showMagnifyingGlassAtTouch(const plat::ui::Touch& touch) {
  if (!shouldMagnifyShow()) return;
  // Attaching and animating happen once per showing; while the flag is false a further call
  // changes nothing.
  if (mLoupeHidden) {
    const auto loupe = sharedLoupe();
    // The loupe is shared, so it may still hang in another view from its last use.
    loupe->removeFromSuperview();
    if (const auto host = topMostView()) {
      host->addSubview(loupe);
      // Type 0 has already returned above, so type 1 gives the loupe that is not square and other
      // values the square one.
      loupe->setIsSquare(oZSettings::getSettings().magnifierType() != 1);
      loupe->setTouchPoint(touch.locationInView(host.get()));
    }
    loupe->setBrushSize(oZAppData::getAppData()->selectionSettings()->paintBrushSize());
    loupe->showAnimated();
  }
  mLoupeHidden = false;
}

void KPObjectRemoverView::scrollViewZooming() {
  selectionView_->scrollViewZooming();
}

void KPObjectRemoverView::scrollViewZoomed() {
  selectionView_->scrollViewZoomed();
}

// Returns true for the two buttons handled here, even when the erase finds no canvas, and false
// for other buttons.
bool KPObjectRemoverView::customButtonPressed(int button) {
  const auto appData = oZAppData::getAppData();
  if (button == kModeButton) {
    appData->setIsSelectionModeRemove(!appData->isSelectionModeRemove());
    return true;
  }
  if (button != kEraseButton) return false;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  // Each path from here must lift both the cover and the freeze: the missing selection case does
  // so at once, a normal erase in runRenderLoop.
  if (const auto controller = ui ? ui->viewController() : nullptr) controller->freezeImageView();
  oZAppCoverView::coverAppWithMessageShowActivity(L("Erasing..."), true);
  // Lets the cover draw before the removal holds the main thread.
  plat::RunLoop::main().runFor(kCoverRunSeconds);
  const auto store = appData->featureSettings();
  const auto selection = appData->selectionTarget();
  if (!selection) {
    plat::logError("KPObjectRemoverView: erase pressed before the marking canvas exists");
    oZAppCoverView::uncover();
    if (const auto controller = ui ? ui->viewController() : nullptr) controller->unfreezeImageView();
    return true;
  }
  // The mark is created at the selection's size on the first erase and reused while the store
  // holds one.
  if (!store->objectRemoverMark())
    store->setObjectRemoverMark(KPMetalImage::createWithSize(selection->size()));
  // The mark has to be made before clearCanvas, which empties the selection it is taken from.
  mInvertFilter->filterImageOnTarget(selection, store->objectRemoverMark());
  selectionView_->clearCanvas();
  // If the number was 4, it becomes 5 and the view waits for a result numbered 5; older results
  // are ignored. It is raised before publishing, so the pass finds the new number in the store.
  store->setObjectRemoverSequence(store->objectRemoverSequence() + 1);
  pendingEraseSequence_ = store->objectRemoverSequence();
  publishFlags(false, false, false);
  return true;
}

void KPObjectRemoverView::undo() {
  // The pass gets the undo flag only when the canvas stepped over a clear. Stepping over a plain
  // stroke publishes with the flags false.
  if (selectionView_->undoStep()) publishFlags(selectionView_->lastUndoRedoClearCanvas(), false, false);
}

void KPObjectRemoverView::redo() {
  if (selectionView_->redoStep()) publishFlags(false, selectionView_->lastUndoRedoClearCanvas(), false);
}

void KPObjectRemoverView::publishParams() {
  publishFlags(false, false, false);
}

void KPObjectRemoverView::publishFlags(bool undoFlag, bool redoFlag, bool clearRedoFlag) {
  const double now = clockNow();
  const bool finalChange = oZAppData::getAppData()->featureSettings()->finalChange();
  // A dictionary that carries an action is never thinned away: the pass and
  // the marking canvas would fall out of step.
  const bool carriesAction = undoFlag || redoFlag || clearRedoFlag;
  // The clock runs in seconds and the interval in milliseconds, so a gap of 0.02 counts as 20. A
  // final change also gets past the thinning.
  if (!carriesAction && !finalChange && (now - mLastPublishTime) * 1000 < kDefaultPublishIntervalMs) return;
  selectionView_->brushParamsChanged();
  mLastPublishTime = now;
  mParamID += 1;
  pushParams(plat::Value::dictionary({{"objRemoverUndo", plat::Value(undoFlag)},
                                      {"objRemoverRedo", plat::Value(redoFlag)},
                                      {"objRemoverClearRedo", plat::Value(clearRedoFlag)},
                                      {"paramID", plat::Value(static_cast<int64_t>(mParamID))}}));
}

// Polled rather than called back: zero means no erase is waiting, and a result with another number
// belongs to an earlier request.
void KPObjectRemoverView::runRenderLoop() {
  if (pendingEraseSequence_ == 0) return;
  const auto result = KPObjectRemoverFilter::lastResult();
  if (result.sequence != pendingEraseSequence_) return;
  // Cleared first, so one outcome is handled a single time however often the loop runs.
  pendingEraseSequence_ = 0;
  // The removal has run: the cover and the frozen canvas go.
  oZAppCoverView::uncover();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (const auto controller = ui ? ui->viewController() : nullptr) controller->unfreezeImageView();
  // A code other than zero means the pass did not complete the erase, so the canvas clear made for
  // it must go too.
  if (result.code != 0) takeBackFailedErase();
}

void KPObjectRemoverView::takeBackFailedErase() {
  selectionView_->takeBackClear();
}
