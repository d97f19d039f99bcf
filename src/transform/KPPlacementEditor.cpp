/*
 * Keeps a layer's placement, the on-screen transform gizmo and the undo history in step. Drags
 * arrive as transformChanging calls that write straight to the layer, and transformChanged then
 * records the result as one step. Jumps such as fits and turns go through animateTo, while undo
 * and redo go through stepHistory; both play an oZBlendInfoAnimator on a repeating timer with the
 * interface frozen. oldBlendInfo_ is the shared baseline: it holds the last recorded or shown
 * placement, and recordBlendInfo compares against it.
 */
#include "transform/KPPlacementEditor.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "document/KPActionBlendInfo.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEdit.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "transform/YBTransformView.h"
#include "transform/oZBlendInfoAnimator.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Size;

namespace {

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

KPLayerStack& layers() {
  return appData()->layerStack();
}

void requestRender() {
  if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
}

oZBlendInfo currentPlacement() {
  const auto layer = layers().getCurrentLayer();
  return layer ? layer->blendInfo() : oZBlendInfo{};
}

// Compared as the stored single-precision fields.
bool nearInSingle(double value, double target) {
  return std::fabs(static_cast<float>(value) - static_cast<float>(target)) <=
         static_cast<float>(KPPlacementEditor::kFitTolerance);
}

}  // namespace

KPPlacementEditor::KPPlacementEditor(std::shared_ptr<YBTransformView> gizmo, ScrollViewSource scrollView)
    : gizmo_(std::move(gizmo)), scrollView_(std::move(scrollView)) {}

KPPlacementEditor::~KPPlacementEditor() {
  // A live timer means startTimer has frozen the interface, so it must be released here or it
  // would stay frozen after the editor is gone.
  if (timer_) {
    timer_->invalidate();
    oZAppCoverView::unfreezeUI();
  }
}

bool KPPlacementEditor::isAbout(double a, double b) {
  return std::abs(a - b) <= kFitTolerance;
}

bool KPPlacementEditor::loadTransformView(const oZBlendInfo& info) {
  const auto scroll = scrollView_ ? scrollView_() : nullptr;
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  // Without a scroll view or geometry the gizmo keeps what it showed before, and the caller is
  // told by false.
  if (!scroll || !geometry) return false;
  gizmo_->setBlendInfoBoundRectContentOffsetZoomScale(info, geometry->getImageRect(), scroll->contentOffset(),
                                                      scroll->zoomScale());
  return true;
}

void KPPlacementEditor::showCurrentPlacement() {
  // Sets the baseline for the next history step, so this has to run before a gesture on a newly
  // chosen layer.
  oldBlendInfo_ = currentPlacement();
  gizmo_->resetTouches();
  loadTransformView(oldBlendInfo_);
  gizmo_->setNeedsDisplay();
  followCurrentLayerIndex();
}

void KPPlacementEditor::followCurrentLayerIndex() {
  // transformChanging writes to the layer only while this index matches the current one.
  currentBlendInfoForLayerIndex_ = layers().currentLayerIndex();
}

void KPPlacementEditor::applyTransformSettings() {
  const auto& settings = oZSettings::getSettings();
  gizmo_->snapToEdges = settings.snapToEdge();
  const auto layer = layers().getCurrentLayer();
  const Size canvas = layers().baseSize();
  if (!settings.aspectLock()) {
    // A ratio of 0 leaves the gizmo's proportions unlocked.
    gizmo_->aspectRatio = 0;
  } else if (layer && canvas.height > 0 && layer->blendInfo().scale.height > 0) {
    const oZBlendInfo& info = layer->blendInfo();
    // The scale is relative to the canvas, so the ratio on screen needs the canvas's sides too: a
    // scale of 0.5 by 0.5 on a 1000 by 500 canvas gives 500 / 250 = 2. With the lock on but no
    // usable layer or canvas, the previous ratio stays.
    gizmo_->aspectRatio =
        static_cast<float>((canvas.width * info.scale.width) / (canvas.height * info.scale.height));
  }
}

// ---- Recording

void KPPlacementEditor::recordBlendInfo(const oZBlendInfo& info) {
  const auto layer = layers().getCurrentLayer();
  if (layers().numberOfLayers() == 0 || !layer) return;
  // Only scale, offset and angle are taken from the argument; the layer keeps its own alpha and
  // blend mode.
  oZBlendInfo placed = layer->blendInfo();
  placed.scale = info.scale;
  placed.offset = info.offset;
  placed.angle = info.angle;
  layer->setBlendInfo(placed);
  // Bringing the baseline's alpha and blend mode up to date keeps an unrelated change to them out
  // of the placement step.
  oldBlendInfo_.alpha = placed.alpha;
  oldBlendInfo_.blendMode = placed.blendMode;
  // An unchanged geometry adds no history step, though the layer has already been written above.
  if (oZBlendInfoSameGeometry(oldBlendInfo_, info)) return;
  if (const auto history = appData()->history()) {
    history->addAction(std::make_shared<KPActionBlendInfo>(oldBlendInfo_, placed, *layer));
  } else {
    plat::logWarning("No document history: the placement of layer {} cannot be undone", layer->layerID());
  }
  oldBlendInfo_ = info;
  appData()->markIfCurrentSesionNotInternal();
}

void KPPlacementEditor::transformChanging(YBTransformView& view) {
  const auto scroll = scrollView_ ? scrollView_() : nullptr;
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto layer = layers().getCurrentLayer();
  if (!scroll || !geometry || !layer) return;
  const oZBlendInfo info = view.getBlendInfoContentOffsetZoomScale(
      geometry->getImageRect(), scroll->contentOffset(), scroll->zoomScale());
  if (oZBlendInfoEqualToBlendInfo(info, layer->blendInfo())) view.isDirty = false;
  // After a switch of layer the gizmo may still hold the former layer's placement, which must not
  // be written to the new one.
  if (currentBlendInfoForLayerIndex_ != layers().currentLayerIndex()) return;
  layer->setBlendInfo(info);
  layer->setShadowPositionModified(true);
  requestRender();
}

void KPPlacementEditor::transformChanged() {
  layers().serialize();
  const auto layer = layers().getCurrentLayer();
  if (layer) layers().updateShadowImageForLayerCommandBuffer(layer, nullptr);
  requestRender();
  // The layer already has its final placement from the drag, while oldBlendInfo_ still has the one
  // from before it. The whole gesture therefore becomes one history step.
  recordBlendInfo(currentPlacement());
}

// ---- Nudges

void KPPlacementEditor::moveBy(float dx, float dy) {
  const auto layer = layers().getCurrentLayer();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  if (!layer || !geometry) return;
  const Size canvas = layers().baseSize();
  const double shown = geometry->getImageRectOnScreen().width();
  if (canvas.width <= 0 || canvas.height <= 0 || shown <= 0) return;
  // Converts screen points to canvas pixels, never below one pixel per point. A canvas 2000 wide
  // shown over 500 points gives 4, so a dx of 1 changes the offset by −4 / 2000 = −0.002. Offsets
  // are fractions of the canvas and run against the direction of the nudge.
  const double perPoint = std::max(canvas.width / shown, 1.0);
  oZBlendInfo info = layer->blendInfo();
  info.offset.x = (canvas.width * info.offset.x - dx * perPoint) / canvas.width;
  info.offset.y = (canvas.height * info.offset.y - dy * perPoint) / canvas.height;
  // No history step is added for a nudge and the baseline stays as it was, so a later
  // recordBlendInfo also covers the nudges made since.
  layer->setBlendInfo(info);
  layer->setShadowPositionModified(true);
  layers().serialize();
  layers().updateShadowImageForLayerCommandBuffer(layer, nullptr);
  requestRender();
  loadTransformView(info);
  gizmo_->setNeedsDisplay();
}

// ---- Jumps and their animation

void KPPlacementEditor::animateTo(const oZBlendInfo& target) {
  // The order matters: the animation must take its start from the layer before recordBlendInfo
  // writes the target into it. Recording up front also makes the whole jump one undo step, and the
  // timer then replays the way there.
  startAnimation(currentPlacement(), target, kJumpAnimation);
  recordBlendInfo(target);
  startTimer();
}

bool KPPlacementEditor::fitToCanvas() {
  const auto layer = layers().getCurrentLayer();
  if (!layer) return false;
  const oZBlendInfo current = layer->blendInfo();
  // A layer that already fills the canvas is left alone, so no empty animation freezes the
  // interface.
  if (nearInSingle(current.angle, 0) && nearInSingle(current.offset.x, 0) &&
      nearInSingle(current.offset.y, 0) && nearInSingle(current.scale.width, 1) &&
      nearInSingle(current.scale.height, 1))
    return false;
  oZBlendInfo target = current;
  target.scale = {1, 1};
  target.offset = {0, 0};
  target.angle = 0;
  animateTo(target);
  return true;
}

void KPPlacementEditor::toggleFit() {
  const auto layer = layers().getCurrentLayer();
  if (!layer) return;
  const oZBlendInfo current = layer->blendInfo();
  oZBlendInfo aspectFit = current;
  oZBlendInfo centreFit = current;
  const int index = layers().currentLayerIndex();
  if (!layers().getAspectFitBlendInfoForLayer(aspectFit, index) ||
      !layers().getCenterFitBlendInfoForLayer(centreFit, index))
    return;
  // Repeated calls alternate: a placement near the aspect fit goes to the centre fit, and any
  // other goes to the aspect fit first.
  animateTo(oZBlendInfoNearlyEqual(current, aspectFit) ? centreFit : aspectFit);
}

void KPPlacementEditor::turnTo(float angle) {
  if (!layers().getCurrentLayer()) return;
  oZBlendInfo target = currentPlacement();
  target.angle = angle;
  animateTo(target);
}

std::optional<bool> KPPlacementEditor::stepHistory(bool undo,
                                                   const std::function<void(bool placementStep)>& reload) {
  // No value means nothing was stepped, because an animation is running or there is no history.
  // Otherwise the result tells whether the step was a placement change.
  if (isAnimating()) return std::nullopt;
  const auto history = appData()->history();
  if (!history) return std::nullopt;
  oZBlendInfo target{};
  int32_t layerID = 0;
  // The step is examined before it is taken, because the animation has to start from the placement
  // the layer has now, which undo or redo will replace.
  const bool placementStep =
      undo ? history->isUndoStepBlendInfo(target, layerID) : history->isRedoStepBlendInfo(target, layerID);
  if (placementStep) {
    const int index = layers().layerIndexForLayerID(layerID);
    if (const auto layer = layers().layerAtIndex(index)) {
      layers().setCurrentLayerIndex(index);
      startAnimation(layer->blendInfo(), target, kUndoAnimation);
    }
  }
  if (undo) {
    history->undo();
  } else {
    history->redo();
  }
  if (reload) reload(placementStep);
  // There is no animator for other kinds of step, or when the step's layer is not in the stack;
  // one render request is then enough.
  if (animator_) {
    startTimer();
  } else {
    requestRender();
  }
  return placementStep;
}

void KPPlacementEditor::startAnimation(const oZBlendInfo& from, const oZBlendInfo& to, double duration) {
  animator_ = std::make_shared<oZBlendInfoAnimator>(from, to, duration);
}

void KPPlacementEditor::startTimer() {
  // A restart replaces the timer without freezing again, so each freeze is matched by one unfreeze
  // in stopTimer or the destructor.
  if (timer_) {
    timer_->invalidate();
  } else {
    oZAppCoverView::freezeUI();
  }
  // The timer holds the editor weakly, so a running animation doesn't keep it alive.
  const std::weak_ptr<KPPlacementEditor> weak = weak_from_this();
  timer_ = plat::Timer::scheduled(kAnimationStep, true, [weak](plat::Timer& timer) {
    if (const auto self = weak.lock()) {
      self->runAnimationStep();
    } else {
      timer.invalidate();
    }
  });
}

void KPPlacementEditor::stopTimer() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
  oZAppCoverView::unfreezeUI();
}

void KPPlacementEditor::runAnimationStep() {
  if (!animator_) {
    stopTimer();
    return;
  }
  oZBlendInfo step{};
  // The final step is delivered together with false, so it still has to be applied below before
  // the animation ends.
  const bool more = animator_->getNextStep(step);
  if (!more) animator_.reset();
  loadTransformView(step);
  gizmo_->setNeedsDisplay();
  const auto layer = layers().getCurrentLayer();
  if (layer) {
    layer->setBlendInfo(step);
    layer->setShadowPositionModified(true);
  }
  requestRender();
  // The stack is written only after the last step, not at each tick.
  if (more) return;
  layers().serialize();
  // Stopped at once, so that input is taken again from the last step on.
  stopTimer();
}

// ---- Flips

void KPPlacementEditor::flipCurrentLayer(bool horizontal, bool vertical, const plat::DispatchQueue& queue) {
  // The layer's pixels are flipped on the given queue under a cover, and the document's
  // bookkeeping follows on the main queue. The block holds the layer by shared pointer, so it
  // outlives a removal from the stack meanwhile.
  const auto layer = layers().getCurrentLayer();
  if (!layer || !layer->image()) return;
  oZAppCoverView::coverAppWithMessageShowActivity(L("Flipping..."), true);
  queue.async([layer, horizontal, vertical] {
    auto flipped = KPMetalImage::createWithSize(layer->image()->size());
    if (!flipped) {
      plat::logError("No room to flip layer {}", layer->layerID());
      // The main-queue block that normally removes the cover isn't reached on this path, so it is
      // removed here.
      oZAppCoverView::uncover();
      return;
    }
    // The flip goes into a second image and is then copied back, so the layer keeps its own image
    // object. Both calls are asked to wait, as the pixels must be complete before they are
    // serialized.
    flipped->flipImageFlipHFlipVWaitUntilCompleted(layer->image(), horizontal, vertical, true);
    layer->image()->copyImageWaitUntilCompleted(flipped, true);
    layer->drawCompletedOnLayer();
    // Raised before the writes below and before the history action is built from the layer, so
    // both find the new number.
    layer->setEditSequence(layer->editSequence() + 1);
    layer->serializeLayerImage();
    layer->serializeLayerMask();
    layer->setShadowSourceModified(true);
    plat::DispatchQueue::main().async([layer] {
      const auto data = oZAppData::getAppData();
      // The stack file names the layer's version: written now, a reopen
      // finds the flip the history records.
      data->layerStack().serialize();
      data->resetMaskHistory();
      if (const auto history = data->history()) {
        // A flip changes pixels and not placement, so the same blend info is passed as before and
        // after.
        history->addAction(
            std::make_shared<KPActionImageEdit>(*layer, layer->blendInfo(), layer->blendInfo(), L("Flip")));
      }
      data->markIfCurrentSesionNotInternal();
      requestRender();
      oZAppCoverView::uncover();
    });
  });
}
