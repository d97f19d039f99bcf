/*
 * Turns parameter dictionaries into filter objects through one process-wide maker, and bakes a
 * filter's colours into an image on the GPU. A bake copies the source, makes the copy opaque, puts
 * the source's alpha into the target and draws the filtered copy over it with alpha writes off.
 * Each bake has its own projector, while the neutral mask and the semaphore are kept per filter
 * object and shared by its bakes.
 */
#include "gpu/KPActiveFilter.h"

#include <mutex>

#include "gpu/KPBlendFilterProjector.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"

namespace {
std::mutex& makerMutex() {
  static std::mutex mutex;
  return mutex;
}
// Read or replace the maker only with makerMutex() held; this function takes no lock itself.
KPActiveFilter::Maker& installedMaker() {
  static KPActiveFilter::Maker maker;
  return maker;
}

constexpr int kNeutralMaskSide = 16;
constexpr int kAllChannels = 15;
constexpr int kAlphaChannel = 8;
constexpr KPBlendFilterProjector::Quad kWholeTarget{-1, -1, 1, -1, -1, 1, 1, 1};
}  // namespace

std::shared_ptr<KPActiveFilter> KPActiveFilter::initWithParams(const plat::Value& params) {
  Maker maker;
  {
    std::lock_guard lock(makerMutex());
    // The maker is copied under the lock and called after it, so a maker that itself calls
    // setMaker or initWithParams does not deadlock on the non-recursive mutex.
    maker = installedMaker();
  }
  return maker ? maker(params) : nullptr;
}

void KPActiveFilter::setMaker(Maker maker) {
  std::lock_guard lock(makerMutex());
  installedMaker() = std::move(maker);
}

bool KPActiveFilter::isFilterActive() const {
  return isLookupFilterActive() || isSaturationFilterActive() || isHueFilterActive() || isBlurFilterActive();
}

std::shared_ptr<KPMetalImage> KPActiveFilter::dummyMask() {
  // The caller holds bakeMutex_. A failed creation leaves the pointer null, so the next bake tries
  // again.
  if (!mDummyMask_) {
    mDummyMask_ = KPMetalImage::createWithSize({kNeutralMaskSide, kNeutralMaskSide});
    if (mDummyMask_) mDummyMask_->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  }
  return mDummyMask_;
}

void KPActiveFilter::filterImageOnTargetWaitForCompletion(const std::shared_ptr<KPMetalImage>& source,
                                                          const std::shared_ptr<KPMetalImage>& target,
                                                          bool wait) {
  // Null when no shared_ptr owns the filter. The projector keeps this reference, so the filter
  // outlives a bake nobody waits for.
  const auto self = weak_from_this().lock();
  const auto context = KPMetalContext::defaultContext();
  if (!self || !source || !target || !context->device()) {
    plat::logWarning("A saved filter cannot be baked: no filter object, image or GPU");
    return;
  }
  if (source->size() != target->size()) {
    plat::logWarning("A saved filter cannot be baked from {}x{} onto {}x{}", source->size().width,
                     source->size().height, target->size().width, target->size().height);
    return;
  }
  // The colour is filtered whole, as if the source were opaque, so that a
  // later change of the mask shows filtered colour; the filtering runs on a
  // copy, since the compositor may be drawing the source meanwhile.
  auto opaque = KPMetalImage::createWithSize(source->size());
  std::shared_ptr<KPMetalImage> mask;
  std::shared_ptr<plat::Semaphore> inFlight;
  {
    std::lock_guard lock(bakeMutex_);
    mask = dummyMask();
    if (!inFlightSemaphore_) inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
    inFlight = inFlightSemaphore_;
  }
  // Leave before the semaphore is taken: after wait(), only the completion handler gives it back.
  if (!opaque || !mask) {
    plat::logWarning("A saved filter cannot be baked: no room for its working images");
    return;
  }
  // A fresh pass each time: nothing of another layer's filter (table, blur)
  // may leak into this one.
  auto projector = std::make_shared<KPBlendFilterProjector>(context);
  projector->reset();
  projector->setDrawInverted(true);
  // Must be set before the draw, which compiles the colour write mask into the pipeline.
  projector->setMaskAlpha(true);
  inFlight->wait();
  auto commandBuffer = context->newCommandBuffer();
  commandBuffer->setLabel("blenderCommandBuff");
  opaque->copyImageCommandBuffer(source, commandBuffer);
  // A source texel with alpha 0.25 is filtered here with alpha 1, while the target receives the
  // 0.25 directly and keeps it through the draw.
  opaque->fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(0, 0, 0, 1, kAlphaChannel, commandBuffer);
  target->copyChannelsChannelsCommandBuffer(source, kAlphaChannel, commandBuffer);
  projector
      ->projectImageOnImageWithFilterWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
          opaque, target, self, oZBlendInfoMakeDefault(), mask, false, 1.0f, {0.5, 0.5}, {1, 1}, kWholeTarget,
          target, commandBuffer);
  // The pass owns the buffers the encoded draw reads.
  commandBuffer->addCompletedHandler(
      [projector, opaque, inFlight](plat::gpu::CommandBuffer&) { inFlight->signal(); });
  commandBuffer->commit();
  if (wait) commandBuffer->waitUntilCompleted();
}

std::shared_ptr<KPMetalImage> KPActiveFilter::imageUnderLiveFilter(const std::shared_ptr<KPMetalImage>& image,
                                                                   const plat::Value& params) {
  const auto filter = initWithParams(params);
  if (!image || !filter || !filter->isFilterActive()) return image;
  auto rendered = KPMetalImage::createWithSize(image->size());
  if (!rendered || !rendered->texture()) {
    plat::logError("The live filter cannot be rendered into a {}x{} image", image->size().width,
                   image->size().height);
    return image;
  }
  // Waits for the GPU, so the caller gets finished pixels.
  filter->filterImageOnTargetWaitForCompletion(image, rendered, true);
  return rendered;
}
