/*
 * Turns touches into queued points and draws them later into a selection image. The touch handlers
 * map a location to image pixels and push a node under mRWLock; runRenderLoop pops one node and
 * the process methods draw a segment through the brusher. Undo, redo and takeBackClear change the
 * brusher's history, then reset the image to its starting selection and replay what is left.
 * Set-up goes from the calling thread to the background queue and ends on the main thread; until
 * then brusher_ is null and the drawing steps skip it.
 */
#include "brushes/KPSelectionView.h"

#include <cmath>

#include "brushes/KPImageBrusher.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/KPSelectionSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

namespace {

constexpr double kIndicatorSide = 100;

struct SchemeColour {
  float red = 0;
  float green = 0;
  float blue = 0;
};

SchemeColour schemeColour() {
  const auto colour = oZSettings::getSettings().getSchemeColorPrimary();
  return {static_cast<float>(colour.red), static_cast<float>(colour.green), static_cast<float>(colour.blue)};
}

// Fills the image with the scheme colour and no selection.
void fillEmpty(const std::shared_ptr<KPMetalImage>& image) {
  const SchemeColour c = schemeColour();
  image->fillWithColorRedGreenBlueAlphaChannels(c.red, c.green, c.blue, 0, 15);
}

}  // namespace

KPSelectionView::KPSelectionView(plat::Rect frame) : plat::ui::View(frame) {}

// Set-up starts here because it calls shared_from_this, which does not work inside a constructor.
void KPSelectionView::didMake() {
  plat::ui::View::didMake();
  initializeWithFrameSize(frame());
}

// Takes down the overlay and the remove mode but leaves the selection target in place, since
// keeping or reverting it is the host's choice.
KPSelectionView::~KPSelectionView() {
  const auto appData = oZAppData::getAppData();
  if (!appData) return;
  appData->unregisterRenderObject(this);
  appData->setIsSelectionModeRemove(false);
  if (const auto stack = appData->getLayerStack()) stack->setDummyLayer(nullptr);
  requestRender();
}

// A view made with an empty frame gets its set-up here, at the first frame with a width and a
// height.
void KPSelectionView::setFrame(const plat::Rect& frame) {
  plat::ui::View::setFrame(frame);
  initializeWithFrameSize(frame);
}

double KPSelectionView::now() const {
  return (clock_ ? clock_ : plat::RunLoop::main().clock())->now();
}

void KPSelectionView::requestRender() {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

void KPSelectionView::initializeWithFrameSize(plat::Rect frame) {
  // The indicator doubles as the mark that set-up has begun, so later frame changes do not
  // register the view or build the image again.
  if (frame.size.width == 0 || frame.size.height == 0 || mBrushIndicator) return;
  mBrushIndicator =
      plat::ui::View::make<plat::ui::View>(plat::Rect{{0, 0}, {kIndicatorSide, kIndicatorSide}});
  mBrushIndicator->setBackgroundColor(plat::graphics::Color::clear());
  mBrushIndicator->setBorderColor(plat::graphics::Color{0.8, 0.8, 0.8, 0.9});
  mBrushIndicator->setBorderWidth(2);
  mBrushIndicator->setCornerRadius(10);
  mBrushIndicator->setUserInteractionEnabled(false);
  const auto appData = oZAppData::getAppData();
  if (!appData) {
    plat::logError("KPSelectionView: no editor state, the selection brush cannot draw");
    return;
  }
  const auto self = std::dynamic_pointer_cast<KPSelectionView>(shared_from_this());
  appData->registerRenderObject(self);
  // The queued job holds only a weak pointer, so a view closed before the job runs is not kept
  // alive by it.
  std::weak_ptr<KPSelectionView> weak = self;
  appData->backgroundQueue().async([weak, frame] {
    if (const auto view = weak.lock()) view->finishSetUp(frame);
  });
}

void KPSelectionView::finishSetUp(plat::Rect frame) {
  const auto appData = oZAppData::getAppData();
  const SchemeColour c = schemeColour();
  // Channels from 0 to 1 become bytes and the cast cuts the fraction: 0.5 x 255 = 127.5 gives 127.
  const std::array<uint8_t, 4> colour{static_cast<uint8_t>(c.red * 255), static_cast<uint8_t>(c.green * 255),
                                      static_cast<uint8_t>(c.blue * 255), 255};
  const auto stack = appData->getLayerStack();
  const auto layer = stack ? stack->getCurrentLayer() : nullptr;
  plat::Size size = layer && layer->image() ? layer->image()->size() : frame.size;
  // A maximum resolution of 0 means no limit, and the layer's or frame's own size is used.
  if (const int32_t maxResolution = appData->selectionMaxResolution(); maxResolution != 0)
    size = oZUtility::getMaxSizeForMaxDimArbitrarySize(maxResolution, size);
  auto image = KPMetalImage::createWithSize(size);
  // Strokes go into a copy. The earlier image stays untouched in lastSelectionTarget_, as the base
  // for each replay and as what revertToOldTarget puts back.
  if (const auto existing = appData->selectionTarget()) {
    lastSelectionTarget_ = existing;
    image->copyImageWaitUntilCompleted(existing, true);
  } else {
    image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(c.red, c.green, c.blue, 0, 15, true);
  }
  appData->setSelectionTarget(image);
  if (!appData->doNotShowSelection() && stack) {
    stack->setDummyLayer(image);
    // Starting from the layer's own blend info keeps the overlay placed like the layer; only the
    // opacity and blend mode are replaced.
    oZBlendInfo placement = layer ? layer->blendInfo() : oZBlendInfo{};
    placement.alpha = static_cast<float>(kOverlayAlpha);
    placement.blendMode = 0;
    stack->setDummyLayerBlendInfo(placement);
  }
  auto brusher = std::make_shared<KPImageBrusher>(nullptr, image);
  brusher->setCurrentColor(colour);
  const auto ui = KPDataUIInterface::getDataUIInterface();
  brusher->updateBrushForZoomAndCanvasSize(ui ? ui->zoomInfo().zoomScale : 1.0f, frame.size);
  // The render loop reads the brusher on the main thread; it is handed over
  // there without waiting, so a busy main thread never holds this queue.
  std::weak_ptr<KPSelectionView> weak = std::dynamic_pointer_cast<KPSelectionView>(shared_from_this());
  plat::DispatchQueue::main().async([weak, brusher] {
    const auto view = weak.lock();
    if (!view) return;
    // The brusher is set before ready_, so whoever sees isReady answer true finds a brusher.
    view->brusher_ = brusher;
    view->ready_ = true;
    view->requestRender();
  });
}

// Scales the layer fraction by the selection image's size: (0.25, 0.5) on a 1000 x 800 image gives
// (250, 400). Answers nothing when there is no target or the touch cannot be mapped.
std::optional<plat::Point> KPSelectionView::imagePointForTouch(const plat::ui::Touch& touch) const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const auto target = oZAppData::getAppData()->selectionTarget();
  if (!ui || !target) return std::nullopt;
  const auto fraction = ui->convertViewPointToCurrentLayerPoint(touch.locationInView(this));
  if (!fraction) return std::nullopt;
  const plat::Size size = target->size();
  return plat::Point{fraction->x * size.width, fraction->y * size.height};
}

// The caller must already hold mRWLock. The mutex is not recursive, so locking it again here would
// hang.
void KPSelectionView::queueLocked(plat::Point point, int type) {
  KPTouchEventQueueNode node;
  node.point = point;
  node.touchType = type;
  mTouchQueue.push_back(node);
}

size_t KPSelectionView::queuedNodeCount() {
  std::lock_guard lock(mRWLock);
  return mTouchQueue.size();
}

void KPSelectionView::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  mTouchCount += static_cast<int>(event.allTouches().size());
  // A second finger pushes the count above 1, and from then on moves are not queued either, so a
  // pinch does not go on painting.
  if (mTouchCount > 1 || touches.empty()) return;
  // Shuts the gate so that the first nodes wait in the queue, where a cancel can still discard
  // them undrawn.
  pauseForCancel_ = true;
  // Paint or erase is picked up at touch-down; the move and end handlers do not look at the mode
  // again.
  if (brusher_) brusher_->setIsErase(oZAppData::getAppData()->isSelectionModeRemove());
  const auto point = imagePointForTouch(*touches.front());
  if (!point) return;
  std::lock_guard lock(mRWLock);
  queueLocked(*point, KPQueuedTouch::kBegan);
  showIndicatorAt(touches.front()->locationInView(this));
}

void KPSelectionView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mTouchCount > 1 || touches.empty()) return;
  const double time = now();
  const auto store = oZAppData::getAppData()->featureSettings();
  const bool finalChange = store && store->finalChange();
  // Time is measured from the last move that passed: after one at 0 ms, a move at 10 ms is dropped
  // and one at 25 ms is kept. The very low starting value of mLastTouchTime lets the first move
  // through.
  if (!finalChange && time - mLastTouchTime < kMoveInterval) return;
  mLastTouchTime = time;
  const plat::Point location = touches.front()->locationInView(this);
  if (location == mLastPoint) return;
  mLastPoint = location;
  const auto point = imagePointForTouch(*touches.front());
  if (!point) return;
  std::lock_guard lock(mRWLock);
  queueLocked(*point, KPQueuedTouch::kMoved);
  // From an empty queue, the began node and two moves make three, which opens the gate.
  if (mTouchQueue.size() >= kQueueReleaseCount) pauseForCancel_ = false;
  showIndicatorAt(location);
}

void KPSelectionView::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  const int before = mTouchCount;
  const int ended = static_cast<int>(event.allTouches().size());
  mTouchCount = std::max(0, mTouchCount - ended);
  // The end is queued only when this event accounts for every touch counted so far; with one
  // finger, 1 equals 1.
  if (ended != before || touches.empty()) return;
  const auto point = imagePointForTouch(*touches.front());
  std::lock_guard lock(mRWLock);
  // An end that cannot be mapped is still queued, at the last processed point, so that the stroke
  // is closed.
  queueLocked(point.value_or(mLastTouchPoint), KPQueuedTouch::kEnded);
  mBrushIndicator->removeFromSuperview();
}

void KPSelectionView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  mTouchCount = 0;
  std::lock_guard lock(mRWLock);
  queueLocked(mLastTouchPoint, KPQueuedTouch::kCancelled);
  if (mBrushIndicator) mBrushIndicator->removeFromSuperview();
  // The cancel node counts too: began, four moves and cancel make six and are all dropped. A
  // longer queue is kept and drains down to its cancel node.
  if (mTouchQueue.size() <= kCancelDiscardCount) mTouchQueue.clear();
}

// Hands out a copy and frees the lock on return, so drawing never blocks the touch handlers.
std::optional<KPTouchEventQueueNode> KPSelectionView::dequeueTouchNode() {
  std::lock_guard lock(mRWLock);
  if (mTouchQueue.empty()) return std::nullopt;
  KPTouchEventQueueNode node = mTouchQueue.front();
  mTouchQueue.pop_front();
  return node;
}

void KPSelectionView::runRenderLoop() {
  if (pauseForCancel_) return;
  const auto node = dequeueTouchNode();
  if (!node) return;
  switch (node->touchType) {
    case KPQueuedTouch::kBegan:
      processTouchesBegan(node->point);
      break;
    case KPQueuedTouch::kMoved:
      processTouchesMoved(node->point);
      break;
    case KPQueuedTouch::kEnded:
      processTouchesEnded(node->point);
      break;
    default:
      processTouchesCancelled(node->point);
      break;
  }
}

// Draws nothing; it only sets the point where the first move's segment will start.
void KPSelectionView::processTouchesBegan(plat::Point point) {
  mCurrentTouchPoint = point;
  mLastTouchPoint = point;
  mNumberOfMoves = 0;
}

void KPSelectionView::processTouchesMoved(plat::Point point) {
  mCurrentTouchPoint = point;
  // Without a brusher the segment is skipped but the points still advance, so later segments start
  // in the right place.
  if (brusher_) brusher_->strokeFromPointToPoint(mLastTouchPoint, mCurrentTouchPoint);
  mLastTouchPoint = mCurrentTouchPoint;
  mNumberOfMoves += 1;
  const double time = now();
  // Limits render requests to one per 20 ms. A move skipped here is shown at the latest by the
  // request made when the stroke ends.
  if (time - mLastRenderTime >= kRenderInterval) {
    requestRender();
    mLastRenderTime = time;
  }
}

void KPSelectionView::processTouchesEnded(plat::Point point) {
  mCurrentTouchPoint = point;
  // A tap has no moves, so no stroke is ended for it and this view draws nothing.
  if (mNumberOfMoves > 0) {
    if (brusher_) brusher_->endStrokeFromPointToPoint(mLastTouchPoint, mCurrentTouchPoint);
    mLastTouchPoint = mCurrentTouchPoint;
  }
  mNumberOfMoves = 0;
  requestRender();
}

void KPSelectionView::processTouchesCancelled(plat::Point) {
  mNumberOfMoves = 0;
  requestRender();
}

void KPSelectionView::showIndicatorAt(plat::Point point) {
  const auto settings = oZAppData::getAppData()->selectionSettings();
  if (!settings || !mBrushIndicator) return;
  // Sizes of 40 and 10 give d = 45, so the circle's radius is 22.5 and the frame starts 22.5 up
  // and left of the touch.
  const double d = settings->paintBrushSize() + settings->paintBrushExtraSize() - 5;
  if (!mBrushIndicator->superview()) {
    addSubview(mBrushIndicator);
    mBrushIndicator->setCornerRadius(d / 2);
  }
  mBrushIndicator->setFrame({{point.x - d / 2, point.y - d / 2}, {d, d}});
}

void KPSelectionView::scrollViewZoomed() {
  brushParamsChanged();
}

void KPSelectionView::brushParamsChanged() {
  // Nothing is lost by returning early: finishSetUp reads the current zoom itself when it makes
  // the brusher.
  if (!brusher_) return;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  brusher_->updateBrushForZoomAndCanvasSize(ui ? ui->zoomInfo().zoomScale : 1.0f, bounds().size);
}

// Restores the base that a replay draws on: the selection found at set-up, or an empty one if
// there was none.
void KPSelectionView::resetSelectionImage() {
  const auto target = oZAppData::getAppData()->selectionTarget();
  if (!target) return;
  if (lastSelectionTarget_)
    target->copyImage(lastSelectionTarget_);
  else
    fillEmpty(target);
}

// Needs a non-null brusher_, which its callers check first. Without the reset, the replay would
// land on top of the strokes being undone.
void KPSelectionView::rebuildSelectionImage() {
  resetSelectionImage();
  brusher_->executeBrushCommand(brusher_->getBrushCommand());
  requestRender();
}

bool KPSelectionView::undoStep() {
  if (!brusher_ || brusher_->getNumStrokes() == 0) return false;
  return moveStep(true);
}

bool KPSelectionView::redoStep() {
  return brusher_ && moveStep(false);
}

// The command only moves its place in the history; the pixels change in the rebuild. A move that
// fails returns before the flag is set, so lastUndoRedoClearCanvas keeps its earlier answer.
bool KPSelectionView::moveStep(bool undoing) {
  auto& command = brusher_->getBrushCommand();
  if (!(undoing ? command.undo() : command.redo())) return false;
  undoRedoClearCanvas_ = command.lastExecutionClearCanvas();
  rebuildSelectionImage();
  return true;
}

bool KPSelectionView::takeBackClear() {
  if (!brusher_) return false;
  auto& command = brusher_->getBrushCommand();
  const auto& history = command.getInstructions();
  // Checked because a stroke recorded after the clear would otherwise be the step removed.
  if (history.empty() || !history.back().clearCanvas) {
    plat::logError("KPSelectionView: the clear of a failed erase is no longer the last step ({} steps)",
                   history.size());
    return false;
  }
  command.takeBackLastStep();
  rebuildSelectionImage();
  return true;
}

void KPSelectionView::clearCanvas() {
  // With no strokes there is nothing to clear, so no clear step enters the history.
  if (brusher_ && brusher_->getNumStrokes() != 0) brusher_->clearCanvas();
}

int KPSelectionView::numberOfStrokes() const {
  return brusher_ ? brusher_->getNumStrokes() : 0;
}

// When set-up found no earlier selection this sets a null target.
void KPSelectionView::revertToOldTarget() {
  oZAppData::getAppData()->setSelectionTarget(lastSelectionTarget_);
}
