/*
 * Blurs from a duplicate back into the image, since a pass cannot read pixels it is overwriting,
 * and picks the waiting or the queued path.
 */
#include "masks/oZInPlaceBlur.h"

#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"

void oZInPlaceBlur::blurImageWithRadius(KPBlurTool& blurTool, const std::shared_ptr<KPMetalImage>& image,
                                        float radius, bool fastBlur,
                                        const std::shared_ptr<plat::Semaphore>& inFlight) {
  if (!image) return;
  const auto original = image->createDuplicate();
  if (!fastBlur || !inFlight) {
    blurTool.blurImageBlurRadiusOnTarget(original, radius, image);
    return;
  }
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  if (!commandBuffer) return;
  // Taken only once a command buffer exists: after the early return above nothing would signal it.
  // The completion handler must be added before commit, and it shares ownership of the semaphore
  // until the GPU is done.
  inFlight->wait();
  commandBuffer->addCompletedHandler([inFlight](plat::gpu::CommandBuffer&) { inFlight->signal(); });
  blurTool.blurImageBlurRadiusOnTargetCommandBuffer(original, radius, image, commandBuffer);
  commandBuffer->commit();
}
