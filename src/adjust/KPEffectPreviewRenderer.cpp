/*
 * Copies the layer stack into a small snapshot, then composites that snapshot once for each effect
 * number and hands the pixels to the caller. A run is a single block on the queue that loops until
 * the list is done, a step fails or stop() clears the flag. Each step draws the layers bottom to
 * top, switching between two targets, puts the result over a checkerboard and reads it back. The
 * GPU targets are created by the first step and reused by the later ones.
 */
#include "adjust/KPEffectPreviewRenderer.h"

#include <cmath>

#include "adjust/KPLayerAdjustEffect.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPCheckboardProjector.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"

using plat::Size;

namespace {

constexpr int kAllChannels = 15;
constexpr int kMaskSide = 16;
constexpr int kPremultipliedPaste = 2;
constexpr plat::Point kCanvasCenter{0.5, 0.5};
constexpr Size kCanvasScale{1, 1};

Size fitted(int side, Size size) {
  const Size fit = oZUtility::getMaxSizeForMaxDimArbitrarySize(side, size);
  // Rounding a very thin shape could give 0, so each side is held to at least 1 pixel.
  return {std::max(1.0, std::round(fit.width)), std::max(1.0, std::round(fit.height))};
}

// A small copy of a GPU image, encoded now on the one command queue, so
// later steps see it whatever thread they run on.
std::shared_ptr<KPMetalImage> smallCopy(const std::shared_ptr<KPMetalImage>& image) {
  if (!image) return nullptr;
  auto copy = KPMetalImage::createWithSize(fitted(KPEffectPreviewRenderer::kLayerCopySide, image->size()));
  if (copy) copy->copyImageWaitUntilCompleted(image, false);
  return copy;
}

}  // namespace

KPEffectPreviewRenderer::KPEffectPreviewRenderer() = default;
KPEffectPreviewRenderer::~KPEffectPreviewRenderer() = default;

std::optional<KPEffectPreviewRenderer::Snapshot> KPEffectPreviewRenderer::takeSnapshot(KPLayerStack& stack,
                                                                                       bool negativeMask) {
  Snapshot snapshot;
  snapshot.baseSize = stack.baseSize();
  // An empty canvas gives no snapshot; the aspect ratio computed later divides by this height.
  if (snapshot.baseSize.width < 1 || snapshot.baseSize.height < 1) return std::nullopt;
  snapshot.currentLayerIndex = stack.currentLayerIndex();
  snapshot.negativeMask = negativeMask;
  for (int i = 0; i < stack.numberOfLayers(); ++i) {
    const auto layer = stack.layerAtIndex(i);
    LayerCopy copy;
    if (layer) {
      copy.image = smallCopy(layer->image());
      copy.attributes = layer->attributes();
      copy.blendInfo = layer->blendInfo();
      copy.hidden = layer->hidden();
      // The shadow has to be refreshed before it is copied, or the copy could show an outdated
      // one.
      if (stack.refreshShadowImageForLayer(layer)) {
        copy.shadow = smallCopy(layer->shadowImage());
        // The shadow is drawn apart from its layer, so hiding the layer must clear its alpha too.
        // An alpha of 51 becomes 0.2.
        copy.shadowAlpha = copy.hidden ? 0 : float(layer->shadowParams()->alpha()) / 255.0f;
      }
    }
    // A missing layer still adds an empty entry, so positions keep matching currentLayerIndex;
    // drawing skips entries without an image.
    snapshot.layers.push_back(std::move(copy));
  }
  return snapshot;
}

void KPEffectPreviewRenderer::startOnQueue(Snapshot snapshot, std::vector<int32_t> effects,
                                           const plat::DispatchQueue& queue, Delivery deliver) {
  // These fields are written without a lock, so the loop of an earlier run must have finished. The
  // steps only read them once the block is queued.
  snapshot_ = std::move(snapshot);
  effects_ = std::move(effects);
  deliver_ = std::move(deliver);
  currentUpdatingIconIndex_ = 0;
  stopped_ = false;
  needsUpdateIcons_ = !effects_.empty();
  // The block holds a strong reference, so the renderer lives until the loop ends and must itself
  // be owned by a shared_ptr. The flag is tested between previews: a stop lets the one being
  // rendered finish.
  queue.async([self = shared_from_this()] {
    while (self->needsUpdateIcons_) self->runRenderLoop();
  });
}

bool KPEffectPreviewRenderer::makePasses() {
  // Later steps only check that the targets exist. If creating one failed, this stays false and
  // the run ends.
  if (mBlendProjector) return mIconTarget && mBaseRenderTarget[0] && mBaseRenderTarget[1] && mDummyMaskTarget;
  mBlendProjector = std::make_unique<KPBlendProjector>();
  mBlendProjector->setDrawInverted(true);
  mCheckboardProjector = std::make_unique<KPCheckboardProjector>();
  const Size size = fitted(kPreviewSide, snapshot_.baseSize);
  mIconTarget = KPMetalImage::createWithSize(size);
  mBaseRenderTarget[0] = KPMetalImage::createWithSize(size);
  mBaseRenderTarget[1] = KPMetalImage::createWithSize(size);
  mDummyMaskTarget = KPMetalImage::createWithSize({kMaskSide, kMaskSide});
  // A mask of ones everywhere lets each layer through whole, so its small size does not matter.
  if (mDummyMaskTarget)
    mDummyMaskTarget->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 1, kAllChannels,
                                                                               false);
  return mIconTarget && mBaseRenderTarget[0] && mBaseRenderTarget[1] && mDummyMaskTarget;
}

void KPEffectPreviewRenderer::runRenderLoop() {
  if (!needsUpdateIcons_) return;
  const int row = currentUpdatingIconIndex_;
  if (!makePasses() || row < 0 || size_t(row) >= effects_.size()) {
    plat::logError("Effect previews: no targets, or step {} of {} effects", row, effects_.size());
    needsUpdateIcons_ = false;
    return;
  }
  runBlenderForEffctIndex(effects_[size_t(row)]);
  auto pixels = mIconTarget->getPixelRepresentation();
  // The row is captured by value because the index moves on before this runs. The reference is
  // weak, so a renderer released in the meantime delivers nothing.
  plat::DispatchQueue::main().async([weakSelf = weak_from_this(), row, pixels = std::move(pixels)] {
    const auto self = weakSelf.lock();
    // A stopped run hands nothing more over, also what was already queued.
    if (self && !self->stopped_) self->deliver_(row, pixels);
  });
  if (size_t(++currentUpdatingIconIndex_) >= effects_.size()) {
    currentUpdatingIconIndex_ = 0;
    // This flag also falls at the normal end, while the last previews may still wait on the main
    // queue. That is why the delivery tests stopped_ instead.
    needsUpdateIcons_ = false;
  }
}

void KPEffectPreviewRenderer::runBlenderForEffctIndex(int32_t effect) {
  for (auto& target : mBaseRenderTarget)
    target->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, kAllChannels, false);
  const auto aspect = float(snapshot_.baseSize.width / snapshot_.baseSize.height);
  // Index of the target holding the composite so far. Each draw reads it, writes the other target
  // and swaps, since a pass does not read the target it writes. Two layers without shadows go 0 to
  // 1, then 1 to 0, and the result is in 0.
  int current = 0;
  const auto draw = [&](const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& info,
                        const std::shared_ptr<KPLayerAdjust>& adjust, bool sign) {
    mBlendProjector
        ->projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTarget(
            image, mBaseRenderTarget[current], info, adjust, mDummyMaskTarget, sign, aspect, kCanvasCenter,
            kCanvasScale, KPBlendProjector::kFullTargetCorners, mBaseRenderTarget[1 - current]);
    current = 1 - current;
  };
  for (size_t i = 0; i < snapshot_.layers.size(); ++i) {
    const LayerCopy& copy = snapshot_.layers[i];
    if (!copy.image) continue;
    // Drawn before the layer so that it lies beneath it, with neither the layer's adjustment nor
    // its mask sign.
    if (copy.shadow) {
      oZBlendInfo shadow = oZBlendInfoMakeDefault();
      shadow.alpha = copy.shadowAlpha;
      draw(copy.shadow, shadow, nullptr, false);
    }
    // The placeholder's own adjustment object, built from the copied
    // record; the real layer's object is the panel's.
    const auto placeholder = KPLayer::initDummyWithImage(copy.image, copy.image);
    // The attributes must be set before the adjustment is asked for, as it is built from them.
    placeholder->setAttributes(copy.attributes);
    const auto adjust = placeholder->getAdjustment();
    if (int(i) == snapshot_.currentLayerIndex) {
      // Null when the current layer carries another kind of adjustment; it is then drawn unchanged
      // and the previews come out alike.
      if (auto* kind = dynamic_cast<KPLayerAdjustEffect*>(adjust.get())) {
        kind->effectIndex = effect;
        kind->effectStrength = 1.0;
        placeholder->updateAdjust(*kind);
      }
    }
    oZBlendInfo info = copy.blendInfo;
    // A hidden layer still takes its turn in the chain, at alpha 0.
    if (copy.hidden) info.alpha = 0;
    // The bottom layer has only the cleared target under it, so its own blend mode has nothing to
    // mix with.
    if (i == 0) info.blendMode = oZBlendModeNormal;
    draw(copy.image, info, adjust, snapshot_.negativeMask);
  }
  // No draw follows, so the target not holding the composite can serve as scratch for the
  // checkerboard.
  const auto& composite = mBaseRenderTarget[current];
  const auto& free = mBaseRenderTarget[1 - current];
  mCheckboardProjector->projectCheckboardOnWithVertices(free, KPBlendProjector::kFullTargetCorners);
  free->pasteImageBlendModeWaitUntilCompleted(composite, kPremultipliedPaste, false);
  // The passes before this one do not wait. This one does, so the finished preview is there when
  // runRenderLoop reads mIconTarget back.
  mIconTarget->copyImageWaitUntilCompleted(free, true);
}
