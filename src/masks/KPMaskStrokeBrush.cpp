/*
 * Runs a brush stroke from queued touches to a recorded mask step. Touch events wait in a queue
 * that the render tick drains, stamping dabs into a mask target and committing strokes that have
 * ended. Alongside, it records which parts of the layer changed, so that the composite can redraw
 * those alone. A long press starts the stroke without a move and may bring up a loupe. The queue
 * and stroke state are guarded by mLock, the published properties by propertyLock_; where both are
 * held one after the other, mLock comes first.
 */
#include "masks/KPMaskStrokeBrush.h"

#include <utility>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "gpu/KPChangedRegion.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "masks/KPQueuedTouchDrain.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/Timer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPQueuedTouch.h"
#include "uikit/oZBlendGlassView.h"

namespace {

constexpr int kAllChannels = 15;

}  // namespace

KPMaskStrokeBrush::KPMaskStrokeBrush(const Kind& kind)
    : viewWatch_(oZAppData::getAppData()->viewOnlyLayer()),
      inFlightSemaphore(std::make_shared<plat::Semaphore>(1)),
      kind_(kind) {
  // This calls the view's own reset, not the pointer's: the slot keeps its loupe, and
  // showMagnifyingGlassAtTouch makes a new one only for an empty slot.
  if (const auto loupe = kind_.loupeSlot()) loupe->reset();
}

KPMaskStrokeBrush::~KPMaskStrokeBrush() {
  if (mLoupeGlassTimer) mLoupeGlassTimer->invalidate();
}

// ---- Properties ----

int KPMaskStrokeBrush::mCurrentTask() const {
  return readLocked(currentTask_);
}

void KPMaskStrokeBrush::setMCurrentTask(int task) {
  std::scoped_lock guard(propertyLock_);
  currentTask_ = task;
}

plat::Rect KPMaskStrokeBrush::mBrushBoundRect() const {
  return readLocked(brushBoundRect_);
}

bool KPMaskStrokeBrush::mLastActionCommited() const {
  return readLocked(lastActionCommited_);
}

bool KPMaskStrokeBrush::isDrawing() const {
  std::scoped_lock guard(mLock);
  return mIsDrawing;
}

// ---- Render tick ----

float KPMaskStrokeBrush::currentZoom() {
  return KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
}

// The caller must hold mLock, since the queue is shared with the render tick.
void KPMaskStrokeBrush::queueLocked(plat::Point layerPoint, int type) {
  oZTouchEventQueueNode node;
  node.point = layerPoint;
  node.touchType = type;
  mTouchQueue.push_back(node);
}

bool KPMaskStrokeBrush::strokeInProgress() const {
  std::scoped_lock guard(mLock);
  // Any one sign is enough: a finger down, touches still queued, moves already counted, or an
  // ended stroke not yet committed. mLastActionCommited takes propertyLock_ while mLock is held,
  // so code holding propertyLock_ must not go on to lock mLock.
  return mNumberOfTouches > 0 || !mTouchQueue.empty() || mNumberOfMoves > 0 || !mLastActionCommited();
}

void KPMaskStrokeBrush::remakeIfViewChanged() {
  // A new target in the middle of a stroke would lose the dabs already stamped, so a view change
  // waits until the stroke is over and committed.
  if (strokeInProgress()) return;
  const float zoom = currentZoom();
  if (!viewWatch_.changed(zoom, KPDataUIInterface::getDataUIInterface()->isZooming(),
                          oZAppData::getAppData()->viewOnlyLayer(), mCanvasSize()))
    return;
  makeTargetAndTip(zoom);
}

// The canvas over a new target is composited whole once: asked for now, that
// frame comes with the view change, not with the stroke's first dabs.
void KPMaskStrokeBrush::makeTargetAndTip(float zoom) {
  initTargets();
  createBrush(zoom);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

void KPMaskStrokeBrush::commitStroke() {
  if (!commitMaskAction()) {
    // The target may have been reset, with or without a merge.
    reportEverything();
    const plat::Rect rect = mBrushBoundRect();
    plat::logError("A {} stroke over ({}, {}, {}, {}) was not recorded", kind_.name, rect.origin.x,
                   rect.origin.y, rect.size.width, rect.size.height);
  }
}

// The dabs of all moves met since the last stamp go into the target in one
// submission: one wait for the last to finish, then one command buffer.
void KPMaskStrokeBrush::stampInto(const std::shared_ptr<KPMetalImage>& target,
                                  const std::shared_ptr<plat::gpu::RenderPipelineState>& pipeline,
                                  std::span<const plat::Point> dabCentres,
                                  const std::function<void(plat::gpu::RenderCommandEncoder&)>& encode) {
  // The semaphore starts at one, so a single stamping buffer is in flight and this call blocks
  // until the previous one has completed.
  inFlightSemaphore->wait();
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->setLabel("MaskBrushCB");
  // The handler captures the semaphore itself rather than the brush, so it can still signal after
  // the brush is gone.
  commandBuffer->addCompletedHandler(
      [semaphore = inFlightSemaphore](plat::gpu::CommandBuffer&) { semaphore->signal(); });
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment.texture = target->texture();
  // Loading keeps the dabs of earlier submissions; clearing would leave just the latest ones.
  pass.colorAttachment.loadAction = plat::gpu::LoadAction::Load;
  if (auto encoder = commandBuffer->renderCommandEncoder(pass)) {
    encoder->setLabel("MaskBrushCE");
    encoder->setRenderPipelineState(pipeline);
    encode(*encoder);
    encoder->endEncoding();
  }
  // Committed even when no encoder was made: the signal comes from the completed handler alone,
  // and without it the next stamp would wait forever.
  commandBuffer->commit();
  reportStampedDabs(target->size(), dabCentres);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// The target pixels the dabs cover, grown by what the composite's sampling
// of the target reads around them, as fractions of the target.
void KPMaskStrokeBrush::reportStampedDabs(plat::Size targetSize, std::span<const plat::Point> dabCentres) {
  if (dabCentres.empty()) return;
  // With a point size of 40 the reach is 20 plus kShownSpread, so one dab accounts for a square
  // with sides of 40 plus twice the spread.
  const double reach = double(mPointSize_) / 2 + kShownSpread;
  plat::Rect covered;
  for (const plat::Point dab : dabCentres)
    covered = covered.united({dab.x - reach, dab.y - reach, 2 * reach, 2 * reach});
  const plat::Rect reached{covered.origin.x / targetSize.width, covered.origin.y / targetSize.height,
                           covered.size.width / targetSize.width, covered.size.height / targetSize.height};
  // The same area is noted three times for different readers: the current layer's changes, the
  // areas committedInside reports again after the merge, and one enclosing box handed out by
  // takeTargetWrittenSinceReset.
  KPChangedRegion::currentLayer().addRect(reached);
  KPChangedRegion::addFolded(reachedSinceReset_, reached);
  writtenSinceReset_ = writtenSinceReset_.united(reached);
}

std::optional<plat::Rect> KPMaskStrokeBrush::takeTargetWrittenSinceReset() {
  // Reading also clears, so each caller gets what was written since the previous call.
  return std::exchange(writtenSinceReset_, {});
}

void KPMaskStrokeBrush::reportEverything() {
  // Once everything is marked, the single areas add nothing. Clearing the flag makes the next
  // committedInside report its merged pixels in full.
  KPChangedRegion::currentLayer().addEverything();
  reachedSinceReset_.clear();
  reachedAllSinceReset_ = false;
}

void KPMaskStrokeBrush::committedInside(const std::optional<plat::gpu::Region>& layerPixels,
                                        plat::Size layerSize) {
  if (!layerPixels) return reportEverything();
  // Layer pixels around the merged ones that the composite's sampling reads.
  const double spreadX = kShownSpread / layerSize.width, spreadY = kShownSpread / layerSize.height;
  auto& changes = KPChangedRegion::currentLayer();
  // A negative inset grows the area by the spread on every side.
  for (const plat::Rect& reached : reachedSinceReset_) changes.addRect(reached.insetBy(-spreadX, -spreadY));
  // The first commit after a reset also reports the whole merged area; later ones report just the
  // dabs' areas. On a layer 1000 wide, merged pixels from 100 with width 200 become 0.1 - spreadX
  // with width 0.2 + 2 × spreadX.
  if (!reachedAllSinceReset_)
    changes.addRect({layerPixels->x / layerSize.width - spreadX, layerPixels->y / layerSize.height - spreadY,
                     layerPixels->width / layerSize.width + 2 * spreadX,
                     layerPixels->height / layerSize.height + 2 * spreadY});
  reachedSinceReset_.clear();
  reachedAllSinceReset_ = true;
}

bool KPMaskStrokeBrush::endStroke(int touchType, const std::shared_ptr<KPMetalImage>& target) {
  // A normal end keeps a stroke with at least one move, while a cancel needs kCancelKeepsMoves of
  // them. The result tells the caller whether there is a stroke to commit.
  const bool commit =
      touchType == KPQueuedTouch::kEnded ? mNumberOfMoves > 0 : mNumberOfMoves >= kCancelKeepsMoves;
  if (!commit) reportEverything();
  // Dropped dabs are wiped by filling the target with white; without moves that step is left out.
  // The count is zeroed only afterwards, because both tests depend on it.
  if (!commit && mNumberOfMoves > 0 && target)
    target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  mNumberOfMoves = 0;
  return commit;
}

// ---- Long press and loupe ----

void KPMaskStrokeBrush::startLongPressTimer(std::weak_ptr<KPMaskStrokeBrush> brush) {
  // The timer holds a weak pointer, so a pending long press neither keeps the brush alive nor
  // calls into a destroyed one.
  mLoupeGlassTimer =
      plat::Timer::scheduled(kind_.longPressSeconds, false, [brush = std::move(brush)](plat::Timer&) {
        if (const auto self = brush.lock()) self->showMagnifyingGlassAtTouch();
      });
}

void KPMaskStrokeBrush::stopTimer() {
  if (mLoupeGlassTimer) mLoupeGlassTimer->invalidate();
  mLoupeGlassTimer.reset();
}

void KPMaskStrokeBrush::checkForLongPress() {
  bool started = false;
  {
    std::scoped_lock guard(mLock);
    if (!mIsDrawing) {
      // A resting finger may not have started a stroke yet, so a move at its start point is queued
      // to make it one.
      queueLocked(mTouchStartPoint, KPQueuedTouch::kMoved);
      mLastPoint = mTouchStartPoint;
      mIsDrawing = true;
      started = true;
    }
  }
  // The host is told after mLock is released, because drawing the overlay asks isDrawing, which
  // takes the same lock.
  if (started) {
    if (const auto host = delegate()) host->redrawRequired();
  }
  oZMaskTool::maskModified();
}

void KPMaskStrokeBrush::showMagnifyingGlassAtTouch() {
  mLoupeGlassTimer.reset();
  // Comes before the loupe checks, so a long press starts the stroke even when no loupe is shown.
  checkForLongPress();
  if (!shouldMagnifyShow() || !sLoupeHidden) return;
  const auto controller = oZUtility::topMostController();
  const auto host = controller ? controller->view() : nullptr;
  if (!host) return;
  // Taken by reference, so that a loupe made here is stored in the slot and found again next time.
  auto& loupe = kind_.loupeSlot();
  if (!loupe) loupe = plat::ui::View::make<oZBlendGlassView>(kind_.loupeSize);
  host->addSubview(loupe);
  loupe->setIsSquare(oZSettings::getSettings().magnifierType() != 1);
  loupe->setBrushSize(KPMaskSettings::current()->brushSize());
  sLoupeHidden = false;
  updateLoupe();
  loupe->showAnimated();
}

void KPMaskStrokeBrush::updateLoupe() {
  const auto loupe = kind_.loupeSlot();
  const auto touch = mTouch();
  if (!loupe || !touch) return;
  loupe->setZoomScale(currentZoom());
  const auto controller = oZUtility::topMostController();
  // Two positions of one touch are needed: in the controller's view, where the loupe sits, and in
  // the touched view, for the image beneath it.
  if (const auto host = controller ? controller->view() : nullptr)
    loupe->setTouchPoint(touch->locationInView(host.get()));
  if (const auto view = touch->view()) loupe->setImagePoint(touch->locationInView(view.get()));
}

void KPMaskStrokeBrush::hideLoupe() {
  if (sLoupeHidden) return;
  sLoupeHidden = true;
  if (const auto loupe = kind_.loupeSlot()) loupe->hideAnimated();
}

// ---- Overlay ----

void KPMaskStrokeBrush::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(
    plat::graphics::GraphicsContext& context, plat::Size drawScale, float, plat::Size) {
  if (!isDrawing()) return;
  const auto appData = oZAppData::getAppData();
  // The tint is green only for mask mode 1 with the layer viewed alone, and red otherwise.
  const bool green = appData->viewMaskMode() == 1 && appData->viewOnlyLayer();
  const double diameter = KPMaskSettings::current()->brushSize();
  const plat::Point centre{drawScale.width * mLastTouchPoint.x, drawScale.height * mLastTouchPoint.y};
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setFillColor(green ? plat::graphics::Color{0, 1, 0, 0.4} : plat::graphics::Color{1, 0, 0, 0.4});
  context.fillEllipseInRect({centre.x - diameter / 2, centre.y - diameter / 2, diameter, diameter});
}

void KPMaskStrokeBrush::drawQueuedTouches() {
  const KPQueuedTouchDrain drain{[this] { stampPendingDabs(); },
                                 [this](const oZTouchEventQueueNode& node) { return processTouch(node); },
                                 [this] { commitStroke(); }};
  if (!drain.drain(mLock, mTouchQueue)) return;
  // Both locks are taken in one step, which cannot deadlock against strokeInProgress taking them
  // one after the other.
  std::scoped_lock guard(mLock, propertyLock_);
  // A stroke ended by the hooks after the queue ran dry still waits.
  lastActionCommited_ = !endedStrokeWaits();
}
