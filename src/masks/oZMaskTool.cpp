/*
 * Carries a mask edit from the shared mask target into the current layer's alpha, and keeps three
 * images in agreement with the step history: the layer, the start mask beneath the undo window,
 * and a kept replay that spares undo a full rebuild. A stroke is cut out of the target, recorded
 * and merged, and then the target is reset; clear and invert are recorded first and drawn after.
 * Steps read back from the history are drawn by applyUploadedStep, whether for a fold, reload,
 * undo or redo. Commits hold the history's lock and commitStep takes it again, so it must admit
 * nested locking by one thread.
 */
#include "masks/oZMaskTool.h"

#include <algorithm>
#include <array>
#include <shared_mutex>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPKeptRegions.h"
#include "gpu/KPMTLInvertFilter.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskAction.h"
#include "masks/oZMaskExtractor.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskMerger.h"
#include "masks/oZMaskProjector.h"
#include "masks/oZMaskStepLoader.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "uikit/KPSaveFailureAlert.h"
#include "uikit/oZInfoView.h"

namespace {

// The one channel argument shared by the fills, the channel copies and the invert filter here, so
// that colour is left alone and they cannot drift apart.
constexpr int kAlphaChannel = 8;

// The position is the index maskToolIcon takes: 0 gives "maskToolMagicLasso", 15 gives
// "maskToolHair". Raising kNumberOfMaskTools without adding a name would still compile and leave a
// null pointer at the end, from which no std::string can be built.
constexpr std::array<const char*, oZMaskTool::kNumberOfMaskTools> kToolIcons{"maskToolMagicLasso",
                                                                             "maskToolMagicWand",
                                                                             "maskToolBrush",
                                                                             "maskToolSmartBrush",
                                                                             "maskToolColorRange",
                                                                             "maskToolLasso",
                                                                             "maskToolPolygon",
                                                                             "maskToolRect",
                                                                             "maskToolEllipse",
                                                                             "maskToolLinearGradient",
                                                                             "maskToolBiLinearGradient",
                                                                             "maskToolRadialGradient",
                                                                             "maskToolImage",
                                                                             "maskToolText",
                                                                             "maskToolObject",
                                                                             "maskToolHair"};

// Guards maskChangeCounter. Both users take it exclusively, because even the query changes the
// counter.
std::shared_mutex counterLock;
int maskChangeCounter = 0;

std::shared_ptr<oZMaskHistory> history() {
  return oZAppData::getAppData()->maskHistory();
}

// Null both for no layer and for a layer without an image, so callers that pass the null check may
// use layer->image() directly.
std::shared_ptr<KPLayer> currentLayer() {
  auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) plat::logError("Mask tool: there is no current layer with an image");
  return layer && layer->image() ? layer : nullptr;
}

void requestRender() {
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

}  // namespace

oZMaskTool::oZMaskTool() = default;
oZMaskTool::~oZMaskTool() = default;

// ---- Process-wide state ----

void oZMaskTool::maskModified() {
  std::unique_lock guard(counterLock);
  ++maskChangeCounter;
}

// Answering true uses up one recorded change: after three calls of maskModified() this returns
// true three times, then false. A caller that drops the answer loses that change.
bool oZMaskTool::isMaskModified() {
  std::unique_lock guard(counterLock);
  if (maskChangeCounter <= 0) return false;
  --maskChangeCounter;
  return true;
}

std::optional<std::string> oZMaskTool::maskToolIcon(int index) {
  if (index < 0 || index >= kNumberOfMaskTools) return std::nullopt;
  return kToolIcons[size_t(index)];
}

// ---- Accessors ----

plat::Size oZMaskTool::mCanvasSize() const {
  // The geometry is copied out under the mutex, so a reader on another thread cannot see the width
  // of one size with the height of another.
  std::scoped_lock guard(geometryMutex_);
  return canvasSize_;
}

void oZMaskTool::setMCanvasSize(plat::Size size) {
  std::scoped_lock guard(geometryMutex_);
  canvasSize_ = size;
}

plat::Point oZMaskTool::mImagePoint() const {
  std::scoped_lock guard(geometryMutex_);
  return imagePoint_;
}

void oZMaskTool::setMImagePoint(plat::Point point) {
  std::scoped_lock guard(geometryMutex_);
  imagePoint_ = point;
}

// ---- Shared steps ----

void oZMaskTool::makePasses() {
  if (!mMaskExtractor) mMaskExtractor = std::make_shared<oZMaskExtractor>();
  if (!mMaskMerger) mMaskMerger = std::make_shared<oZMaskMerger>();
  if (!mMaskProjector) mMaskProjector = std::make_shared<oZMaskProjector>();
  if (!mInvertFilter) {
    mInvertFilter = std::make_shared<KPMTLInvertFilter>(KPMetalContext::defaultContext());
    mInvertFilter->setChannels(kAlphaChannel);
  }
}

void oZMaskTool::preparePassesIsNegative(bool negative) {
  makePasses();
  // isReplacingMask() is virtual, so this must run after the derived tool is fully constructed;
  // from the base constructor it would get the base answer, false.
  mMaskProjector->recreatePipelineIfNeededIsNegative(isReplacingMask(), negative);
}

// A missing layer is refused silently; only a hidden one brings up the message.
bool oZMaskTool::currentLayerAccepts(const std::shared_ptr<KPLayer>& layer) {
  if (!layer) return false;
  if (!layer->hidden()) return true;
  oZInfoView::showMessage(kHiddenLayerMessage);
  return false;
}

void oZMaskTool::resetMaskTarget() {
  if (const auto target = oZAppData::getAppData()->maskTarget())
    target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAlphaChannel);
}

void oZMaskTool::resetWrittenMaskTarget() {
  const auto target = oZAppData::getAppData()->maskTarget();
  // Asked for before the null check and exactly once per reset, since the answer is forgotten as
  // it is given. Without a known rectangle the whole target is filled, which costs more but cannot
  // leave part of a stroke behind.
  const auto written = takeTargetWrittenSinceReset();
  if (!target || !written) return resetMaskTarget();
  target->fillWithColorChannelsInsideRegion({1, 1, 1, 1}, kAlphaChannel,
                                            KPKeptRegions::regionCovering(*written, target->size()));
}

// Without `changed` the whole layer counts as redrawn. A region that is too small would leave what
// is derived from the layer out of date, so pass one only when it covers every written pixel.
void oZMaskTool::markLayerChanged(KPLayer& layer, std::optional<plat::gpu::Region> changed) {
  layer.setShadowSourceModified(true);
  layer.setThumbnailNeedsUpdate(true);
  if (changed) {
    layer.drawCompletedOnLayerInside(*changed);
  } else {
    layer.drawCompletedOnLayer();
  }
  requestRender();
}

std::shared_ptr<KPMetalImage> oZMaskTool::uploadSnapshot(const oZMaskAction& action) {
  // Starting from an empty image forces a new texture, so the result is not shared with an earlier
  // upload.
  std::shared_ptr<KPMetalImage> fresh;
  return uploadSnapshotInto(action, fresh);
}

std::shared_ptr<KPMetalImage> oZMaskTool::uploadSnapshotInto(const oZMaskAction& action,
                                                             std::shared_ptr<KPMetalImage>& reusable) {
  return oZMaskStepLoader::uploadSnapshotInto(action, reusable, nullptr);
}

void oZMaskTool::applyStepToImage(const oZMaskAction& action, const std::shared_ptr<KPMetalImage>& target) {
  applyUploadedStep(action, uploadSnapshot(action), target);
}

// `mask` is the step's snapshot already on the GPU; it is read only for merge and replace, so null
// is fine for invert and clear. A merge or replace without it leaves the target as it was.
void oZMaskTool::applyUploadedStep(const oZMaskAction& action, const std::shared_ptr<KPMetalImage>& mask,
                                   const std::shared_ptr<KPMetalImage>& target) {
  makePasses();
  switch (action.maskType()) {
    case oZMaskActionInvert:
      // The filter reads from a duplicate because it writes into the target itself; with one image
      // as both, pixels could be read after they were inverted.
      mInvertFilter->filterImageOnTarget(target->createDuplicate(), target);
      return;
    case oZMaskActionClear:
      // Clearing sets alpha to 1 everywhere, whatever the steps before it did, and needs no
      // snapshot.
      target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAlphaChannel);
      return;
    case oZMaskActionMerge:
    case oZMaskActionReplace:
      if (!mask) return;
      mMaskProjector->projectMaskOnTargetInsideRectIsNegativeIsReplace(
          mask, target, action.boundingRect(), action.isNegative(), action.maskType() == oZMaskActionReplace);
      return;
    default:
      plat::logError("Mask step of unknown type {} is not applied", action.maskType());
  }
}

// Draws the window's oldest step into the start mask, so that the start mask stays the state just
// before the oldest step that can still be undone. The commit calls it back when the step has to
// leave the window, while its file can still be read.
void oZMaskTool::foldOldestStep(oZMaskHistory& history) {
  const auto startMask = history.startMask();
  const auto oldest = history.undoActionAtIndex(0);
  if (!startMask || !oldest) {
    plat::logError("The oldest mask step cannot be folded (start mask {}, step {}); undo stops short of it",
                   startMask ? "present" : "missing", oldest ? "readable" : "unreadable");
    return;
  }
  applyStepToImage(*oldest, startMask);
  // Marks the start mask as differing from its stored form, now that the step is part of it.
  history.setStartMaskModified(true);
}

bool oZMaskTool::commitStep(const oZMaskAction& action) {
  const auto maskHistory = history();
  const auto guard = maskHistory->lock();
  // Taken before commitAction, which moves the head; afterwards the number and the empty-window
  // answer would describe the wrong state.
  const Before before = beforeCommit(*maskHistory);
  if (!maskHistory->commitAction(action, [&] { foldOldestStep(*maskHistory); })) {
    KPSaveFailureAlert::show(L(kStepNotSavedMessage));
    return false;
  }
  // `draw` captures the caller's action by reference, which is allowed only because settle() below
  // runs it before this function returns.
  advanceReplay(*maskHistory, before, action.maskType(), action.boundingRect(),
                [&](const std::shared_ptr<KPMetalImage>& replay) { applyStepToImage(action, replay); });
  // The step is drawn now: `action` is the caller's.
  maskHistory->replayState().settle();
  return true;
}

oZMaskTool::Before oZMaskTool::beforeCommit(const oZMaskHistory& maskHistory) {
  // With the head at 7 the step about to be committed is number 8, and the replay it builds on has
  // to stand at 7.
  return {maskHistory.undoHead() + 1, maskHistory.numberOfUndo() == 0};
}

void oZMaskTool::advanceReplay(oZMaskHistory& maskHistory, Before before, int type, const plat::Rect& rect,
                               std::function<void(const std::shared_ptr<KPMetalImage>&)> draw) {
  auto& replay = maskHistory.replayState();
  // The new step takes the number the first redo step had, so whatever was kept from that number
  // on belongs to steps that are no longer ahead.
  replay.dropFrom(before.number);
  if (before.fromStart) adoptStartMaskAsReplay(maskHistory, before.number - 1);
  // A replay that does not stand right before the new step cannot be advanced by it. Giving up
  // here is harmless: undo then rebuilds from the step files.
  if (!replay.at(before.number - 1)) return;
  // Regions up to the tail belong to steps folded into the start mask, which undo can no longer
  // reach. This must follow the commit, as the fold is what moves the tail.
  replay.dropThrough(maskHistory.undoTail());
  replay.advanceLater(type, rect, std::move(draw));
}

void oZMaskTool::settleReplayAfterTheFrame(const std::shared_ptr<oZMaskHistory>& maskHistory) {
  // Only weak references are queued, so the delay keeps neither the history nor the tool alive. A
  // tool that is gone has no stroke under way, so the replay is then settled all the same.
  plat::DispatchQueue::main().after(
      kReplaySettleSeconds, [weakHistory = std::weak_ptr(maskHistory), weakTool = std::weak_ptr(self_)] {
        const auto held = weakHistory.lock();
        const auto tool = weakTool.lock();
        if (!held || (tool && (*tool)->strokeInProgress())) return;
        const auto guard = held->lock();
        held->replayState().settle();
      });
}

// With nothing in the window the start mask is the replay.
void oZMaskTool::adoptStartMaskAsReplay(oZMaskHistory& maskHistory, int number) {
  auto& replay = maskHistory.replayState();
  if (replay.at(number)) return;
  if (const auto startMask = maskHistory.startMask()) replay.adopt(startMask, number);
}

void oZMaskTool::keepStartMaskAsReplay(oZMaskHistory& maskHistory) {
  const auto guard = maskHistory.lock();
  if (maskHistory.numberOfUndo() == 0) adoptStartMaskAsReplay(maskHistory, maskHistory.undoHead());
}

bool oZMaskTool::stepBackKeptReplay(oZMaskHistory& maskHistory, KPLayer& layer) {
  auto& replay = maskHistory.replayState();
  const auto image = replay.at(maskHistory.undoHead());
  // stepBack() comes last because it changes the replay; the checks before it must pass first.
  // `image` is the replay's own image, so after the step back it holds the state before the newest
  // step, and its alpha is copied to the layer. The history's head is moved later, by undo().
  if (!image || image->size() != layer.image()->size() || !replay.stepBack()) return false;
  layer.image()->copyChannelsChannels(image, kAlphaChannel);
  return true;
}

bool oZMaskTool::commitWholeLayerMask(std::shared_ptr<oZImage8Bit> alpha) {
  oZMaskTool tool;
  return tool.commitStep(*oZMaskAction::initWithMaskImage(std::move(alpha)));
}

// ---- The commit cycle ----

bool oZMaskTool::commitMaskAction() {
  const plat::Rect rect = getBoundingRectOfLastAction();
  // The rectangle is in fractions of the target: {0, 0, 1, 1} is the whole of it and passes, while
  // a width of 0 or 1.2 is refused. Written as !(x > 0), the test also refuses NaN.
  if (!(rect.size.width > 0) || !(rect.size.height > 0) || rect.size.width > 1 || rect.size.height > 1)
    return false;
  makePasses();
  const auto layer = currentLayer();
  const auto appData = oZAppData::getAppData();
  const auto target = appData->maskTarget();
  if (!layer || !target) return false;
  if (!currentLayerAccepts(layer)) {
    resetMaskTarget();
    return false;
  }
  const auto maskHistory = history();
  const auto guard = maskHistory->lock();
  // The layer's half-size copy and thumbnail follow it once the step is
  // merged (markLayerChanged): a copy made before the merge would only wait
  // on the GPU for pixels that are replaced at once.
  // Stored at the target's own resolution, so replaying the step gives what
  // the merge gave. The cut is queued on the GPU before the merge and the
  // target's reset, so it holds the stroke whenever it is read back.
  const plat::Size targetSize = target->size();
  // The longer side is the limit, so nothing is scaled down: a 1200 by 800 target gives 1200.
  const auto cut = mMaskExtractor->extractMaskFromInsideRectMaxSide(
      target, rect, int(std::max(targetSize.width, targetSize.height)));
  if (!cut) {
    plat::logError("The mask target could not be cut out for rectangle ({}, {}, {}, {})", rect.origin.x,
                   rect.origin.y, rect.size.width, rect.size.height);
    return false;
  }
  const bool negative = appData->isNegativeMask();
  const Before before = beforeCommit(*maskHistory);
  std::optional<plat::gpu::Region> changed;
  if (isReplacingMask()) {
    // The replay of the step writes the layer, so its pixels are needed here.
    const auto snapshot = cut->getPixelRepresentation();
    const auto action = snapshot ? oZMaskAction::initWithImageAndBoundingRectIsNegativeType(
                                       snapshot.get(), rect, negative, oZMaskActionReplace)
                                 : nullptr;
    if (!action) plat::logError("The cut of the mask target could not be read back");
    if (!action || !commitStep(*action)) {
      resetMaskTarget();
      requestRender();
      return false;
    }
    // The layer is drawn from the recorded action, not from the target, so it goes through the
    // same code as a later replay. `changed` stays empty here, and the whole layer is marked.
    applyStepToImage(*action, layer->image());
  } else {
    // Read back and written by the history's writer while the GPU merges and
    // the frame is drawn.
    const auto makeStep = [cut, rect, negative]() -> std::shared_ptr<oZMaskAction> {
      const auto snapshot = cut->getPixelRepresentation();
      if (!snapshot) {
        plat::logError("The cut of the mask target could not be read back");
        return nullptr;
      }
      return oZMaskAction::initWithImageAndBoundingRectIsNegativeType(snapshot.get(), rect, negative,
                                                                      oZMaskActionMerge);
    };
    const auto refused = [] {
      // Sent to the main queue, where the layer and the alert are handled, and run on a temporary
      // tool because the one that committed may be gone by then.
      plat::DispatchQueue::main().async([] { oZMaskTool().takeBackRefusedSteps(); });
    };
    // The fold captures locals by reference, unlike the two callbacks beside it, so it may run
    // only during this call.
    if (!maskHistory->commitActionLater(
            makeStep, [&] { foldOldestStep(*maskHistory); }, refused)) {
      KPSaveFailureAlert::show(L(kStepNotSavedMessage));
      resetMaskTarget();
      requestRender();
      return false;
    }
    // The replay takes the step as a replay of its file will: the cut drawn
    // into the rectangle, where the merge below stretches the target.
    advanceReplay(
        *maskHistory, before, oZMaskActionMerge, rect,
        [projector = mMaskProjector, cut, rect, negative](const std::shared_ptr<KPMetalImage>& replay) {
          projector->projectMaskOnTargetInsideRectIsNegativeIsReplace(cut, replay, rect, negative, false);
        });
    settleReplayAfterTheFrame(maskHistory);
    // The target is 1 outside the rectangle: only the layer pixels that read
    // the rectangle can change.
    changed = oZMaskMerger::regionReading(rect, targetSize, layer->image()->size());
    mMaskMerger->mergeMaskOnTargetIsNegative(target, layer->image(), negative, changed);
  }
  // Must follow the cut and the merge, which both read the target. Left unreset, the stroke would
  // be merged again with the next one.
  resetWrittenMaskTarget();
  markLayerChanged(*layer, changed);
  committedInside(changed, layer->image()->size());
  if (const auto host = delegate()) host->redrawRequired();
  appData->markIfCurrentSesionNotInternal();
  return true;
}

void oZMaskTool::applyFloatingMask() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!currentLayerAccepts(layer)) return;
  doApplyFloatingMask();
}

bool oZMaskTool::commitWholeLayerOperation(int type) {
  makePasses();
  const auto layer = currentLayer();
  if (!layer || !currentLayerAccepts(layer)) return false;
  // Held over both the commit and the drawing, so no undo can come between the recorded step and
  // the alpha that shows it.
  const auto guard = history()->lock();
  // Invert and clear act on the whole layer by type alone, so they carry no snapshot and an empty
  // rectangle.
  const auto action = oZMaskAction::initWithImageAndBoundingRectIsNegativeType(nullptr, {}, false, type);
  if (!commitStep(*action)) return false;
  applyStepToImage(*action, layer->image());
  markLayerChanged(*layer);
  return true;
}

void oZMaskTool::clearMask() {
  commitWholeLayerOperation(oZMaskActionClear);
}

void oZMaskTool::invertMask() {
  commitWholeLayerOperation(oZMaskActionInvert);
}

// ---- Replay ----

bool oZMaskTool::replayOldestSteps(oZMaskHistory& maskHistory, int count,
                                   const std::shared_ptr<KPMetalImage>& target) {
  // The next step is read and uploaded while the GPU applies the current
  // one. The reads go to the files directly: this thread holds the history.
  // Each step is drawn, and dropped, before the step two after it is loaded
  // into the same slot.
  // The loader reads the step files themselves, so the writer finishes first.
  maskHistory.waitForWrites();
  // The tail is the last step no longer in the window: with a tail of 3 and a count of 4, steps 4
  // to 7 are applied.
  const int first = maskHistory.undoTail() + 1;
  // Declared before `next` so that it is destroyed after it. With a count of 0 the first load is
  // still running at the return, and the future's destructor waits for it before the loader gives
  // up its slots.
  oZMaskStepLoader loader;
  auto next = loader.load(first);
  for (int i = 0; i < count; ++i) {
    const oZMaskStepLoader::Loaded current = next.get();
    if (i + 1 < count && current.step) next = loader.load(first + i + 1);
    if (!current.step) return false;
    // The next undo steps back over the last step from its kept region.
    if (i + 1 == count) maskHistory.replayState().keepRegion(first + i, *current.step, target);
    applyUploadedStep(*current.step, current.mask, target);
  }
  return true;
}

bool oZMaskTool::copyStartMaskInto(oZMaskHistory& maskHistory, KPLayer& layer) {
  const auto startMask = maskHistory.startMask();
  if (!startMask || startMask->size() != layer.image()->size()) {
    plat::logError("The mask history has no start mask of the layer's size; its alpha is not rebuilt");
    return false;
  }
  layer.image()->copyChannelsChannels(startMask, kAlphaChannel);
  return true;
}

void oZMaskTool::reloadSession() {
  makePasses();
  const auto layer = currentLayer();
  const auto maskHistory = history();
  if (!layer) return;
  const auto guard = maskHistory->lock();
  if (!copyStartMaskInto(*maskHistory, *layer)) return;
  // Success means the layer shows every step up to the head, so its image can serve as the replay
  // at that number. After an unreadable step it matches no number, and the kept replay is dropped.
  if (replayOldestSteps(*maskHistory, maskHistory->numberOfUndo(), layer->image())) {
    maskHistory->replayState().adopt(layer->image(), maskHistory->undoHead());
  } else {
    maskHistory->replayState().drop();
  }
}

void oZMaskTool::takeBackRefusedSteps() {
  reloadSession();
  // reloadSession() changes the alpha without marking the layer or asking for a frame, so that is
  // done here.
  if (const auto layer = currentLayer()) markLayerChanged(*layer);
  KPSaveFailureAlert::show(L(kStepNotSavedMessage));
}

bool oZMaskTool::undo() {
  // In this interface mode the tool may first undo something of its own, such as an uncommitted
  // change; the history is touched only if it declines.
  if (oZAppData::getAppData()->isUIKova() && undoUserAction()) return true;
  makePasses();
  const auto layer = currentLayer();
  const auto maskHistory = history();
  if (!layer) return false;
  const auto guard = maskHistory->lock();
  const int count = maskHistory->numberOfUndo();
  if (count <= 0) {
    copyStartMaskInto(*maskHistory, *layer);
    return false;
  }
  // The quick way puts one kept region back. Otherwise the alpha is rebuilt from the start mask
  // and all steps but the newest: with a tail of 7 and a head of 12, steps 8 to 11 are replayed
  // and the replay is adopted at 11.
  if (!stepBackKeptReplay(*maskHistory, *layer)) {
    // The kept replay is gone: the window is replayed from the step files.
    if (!copyStartMaskInto(*maskHistory, *layer)) return false;
    auto& replay = maskHistory->replayState();
    if (replayOldestSteps(*maskHistory, count - 1, layer->image())) {
      replay.adopt(layer->image(), maskHistory->undoHead() - 1);
    } else {
      replay.drop();
    }
  }
  // Comes last because the code above counts from the head as it was before the undo.
  maskHistory->undone();
  markLayerChanged(*layer);
  return true;
}

bool oZMaskTool::redo() {
  if (oZAppData::getAppData()->isUIKova() && redoUserAction()) return true;
  makePasses();
  const auto layer = currentLayer();
  const auto maskHistory = history();
  if (!layer) return false;
  const auto guard = maskHistory->lock();
  if (maskHistory->numberOfRedo() <= 0) return false;
  // Read before anything is changed, so an unreadable file leaves the alpha, the replay and the
  // counters as they are.
  const auto step = maskHistory->redoActionAtIndex(0);
  if (!step) {
    plat::logError("The mask step to redo cannot be read; the history stays where it is");
    return false;
  }
  const int number = maskHistory->undoHead() + 1;
  const auto mask = uploadSnapshot(*step);
  auto& replay = maskHistory->replayState();
  if (const auto image = replay.at(number - 1)) {
    // The region must be saved before the step is drawn over it, or the next undo would have
    // nothing to put back. One still kept from an earlier pass over this step is used again.
    if (!replay.hasRegion(number)) replay.keepBeforeNext(step->maskType(), step->boundingRect());
    applyUploadedStep(*step, mask, image);
    replay.advanced();
  }
  // The snapshot is uploaded once and drawn twice, into the replay and into the layer, so both
  // stand at the same step when redone() moves the head.
  applyUploadedStep(*step, mask, layer->image());
  maskHistory->redone();
  markLayerChanged(*layer);
  return true;
}
