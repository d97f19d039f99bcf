#include "gpu/KPActiveFilter.h"

#include <mutex>

#include "gpu/KPBlendFilterProjector.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"

namespace {
std::mutex& makerMutex() {
  static std::mutex mutex;
  return mutex;
}
KPActiveFilter::Maker& installedMaker() {
  static KPActiveFilter::Maker maker;
  return maker;
}

constexpr int kNeutralMaskSide = 16;
constexpr int kAllChannels = 15;
constexpr KPBlendFilterProjector::Quad kWholeTarget{-1, -1, 1, -1, -1, 1, 1, 1};

std::shared_ptr<KPMetalImage> neutralMask() {
  auto mask = KPMetalImage::createWithSize({kNeutralMaskSide, kNeutralMaskSide});
  if (mask) mask->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  return mask;
}
}  // namespace

std::shared_ptr<KPActiveFilter> KPActiveFilter::initWithParams(const plat::Value& params) {
  Maker maker;
  {
    std::lock_guard lock(makerMutex());
    maker = installedMaker();
  }
  return maker ? maker(params) : nullptr;
}

void KPActiveFilter::setMaker(Maker maker) {
  std::lock_guard lock(makerMutex());
  installedMaker() = std::move(maker);
}

bool KPActiveFilter::isFilterActive() const {
  return isLookupFilterActive() || isSaturationFilterActive() || isHueFilterActive() || blurRadius() != 0;
}

void KPActiveFilter::filterImageOnTargetWaitForCompletion(const std::shared_ptr<KPMetalImage>& source,
                                                          const std::shared_ptr<KPMetalImage>& target,
                                                          bool wait) {
  const auto self = weak_from_this().lock();
  const auto context = KPMetalContext::defaultContext();
  if (!self || !source || !target || !context->device()) {
    plat::logWarning("A saved filter cannot be baked: no filter object, image or GPU");
    return;
  }
  // A fresh pass each time: nothing of another layer's filter (table, blur)
  // may leak into this one.
  auto projector = std::make_shared<KPBlendFilterProjector>(context);
  projector->reset();
  projector->setDrawInverted(true);
  projector->setMaskAlpha(true);
  auto commandBuffer = context->newCommandBuffer();
  commandBuffer->setLabel("MTLFlt: KPActiveFilter");
  projector
      ->projectImageOnImageWithFilterWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
          source, target, self, oZBlendInfoMakeDefault(), neutralMask(), false, 1.0f, {0.5, 0.5}, {1, 1},
          kWholeTarget, target, commandBuffer);
  // The pass owns the buffers the encoded draw reads.
  commandBuffer->addCompletedHandler([projector](plat::gpu::CommandBuffer&) {});
  commandBuffer->commit();
  if (wait) commandBuffer->waitUntilCompleted();
}
