/*
 * Feeds the shape pass its two inputs: the coverage factor in a small uniform buffer and the image
 * of the shapes. The encoder step asks the store for its target on each run and falls back to a
 * cleared placeholder, which the earlier command buffer step has to have made by then.
 */
#include "shapes/KPShapeFilter.h"

#include <cstring>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

constexpr int kAllChannels = 15;

}  // namespace

KPShapeFilter::KPShapeFilter(std::shared_ptr<KPMetalContext> context)
    : KPFilterProjector(std::move(context)) {}

void KPShapeFilter::initUniformBuffers() {
  if (!metalContext() || !metalContext()->device()) return;
  mFSUniforms = metalContext()->device()->newBuffer(sizeof(FragmentUniforms));
}

std::shared_ptr<KPMetalImage> KPShapeFilter::storeShapeTarget() {
  const auto app = oZAppData::getAppData();
  auto target = app ? app->featureSettings()->shapeTarget() : nullptr;
  // A target that has no texture counts as no target, so the callers can bind the result without
  // testing its texture again.
  return target && target->texture() ? target : nullptr;
}

void KPShapeFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput&) {
  // The placeholder is made at most once and kept. It is made here because clearing it needs the
  // command buffer, which the compose step is not given.
  if (mDummyTexture || storeShapeTarget()) return;
  // Cleared, so that a run without the tool view shows the layer alone.
  mDummyTexture = KPMetalImage::createWithSize({kPlaceholderSide, kPlaceholderSide});
  mDummyTexture->fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(0, 0, 0, 0, kAllChannels, commandBuffer);
}

void KPShapeFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                  const KPFilterProjectorInput&) {
  // Without a device no buffer was made, and this binding is skipped.
  if (mFSUniforms) {
    const FragmentUniforms uniforms{1.0f};
    std::memcpy(mFSUniforms->contents(), &uniforms, sizeof(uniforms));
    encoder.setFragmentBuffer(mFSUniforms, 0, 1);
  }
  auto shapes = storeShapeTarget();
  if (!shapes) shapes = mDummyTexture;
  if (!shapes) {
    plat::logError("KPShapeFilter: no shape image to bind; the run shows the layer unchanged");
    return;
  }
  lastShapeImage_ = shapes;
  encoder.setFragmentTexture(shapes->texture(), kShapeTextureIndex);
}
