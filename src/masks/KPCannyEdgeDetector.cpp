/*
 * Runs the edge map over a source texture into a target on the caller's command buffer. A null
 * argument is logged and nothing is encoded.
 */
#include "masks/KPCannyEdgeDetector.h"

#include "adjust/KPAdjustSnippets.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/EdgeMap.h"

KPCannyEdgeDetector::KPCannyEdgeDetector(int channels, const std::shared_ptr<KPMetalContext>& context)
    : KPImageFilter(channels, context), channels_(channels) {}

// Defined here, where EdgeMap is a complete type, because the unique_ptr has to be able to delete
// it.
KPCannyEdgeDetector::~KPCannyEdgeDetector() = default;

void KPCannyEdgeDetector::filterTextureOnTargetCommandBuffer(
    const std::shared_ptr<plat::gpu::Texture>& source, const std::shared_ptr<plat::gpu::Texture>& target,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!source || !target || !commandBuffer) {
    plat::logError("The edge detector needs a source, a target and a command buffer");
    return;
  }
  // A missing device returns with edges_ still null, so a later call tries again.
  if (!edges_) {
    const auto& device = metalContext()->device();
    if (!device) {
      plat::logError("The edge detector has no GPU device");
      return;
    }
    edges_ =
        std::make_unique<plat::gpu::EdgeMap>(device, kBlurRadius, kLowerThreshold, kUpperThreshold,
                                             KPAdjustSnippets::definitionNamed("edgeSteps", "mask_edges"));
  }
  edges_->encode(commandBuffer, source, target, channels_);
}
