#include "masks/KPCannyEdgeDetector.h"

#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPSaturationFilter.h"
#include "masks/KPDirMaxSuppressFilter.h"
#include "masks/KPSobelFilter.h"
#include "masks/KPWeakPixelInclusionFilter.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Texture.h"

void KPCannyEdgeDetector::filterTextureOnTargetCommandBuffer(
    const std::shared_ptr<plat::gpu::Texture>& source, const std::shared_ptr<plat::gpu::Texture>& target,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!source || !target || !commandBuffer) {
    plat::logError("The edge detector needs a source, a target and a command buffer");
    return;
  }
  const auto context = metalContext();
  KPBlurTool blur;
  const auto saturation = std::make_shared<KPSaturationFilter>(channels_, context);
  const auto sobel = std::make_shared<KPSobelFilter>(channels_, context);
  const auto suppress = std::make_shared<KPDirMaxSuppressFilter>(channels_, context);
  suppress->setFilterValueForParam(kLowerThreshold, kKPImageFilterLowerThreshold);
  suppress->setFilterValueForParam(kUpperThreshold, kKPImageFilterUpperThreshold);
  const auto include = std::make_shared<KPWeakPixelInclusionFilter>(channels_, context);

  const auto input = KPMetalImage::createWithTextureNoCopy(source);
  const auto output = KPMetalImage::createWithTextureNoCopy(target);
  const auto scratch =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  blur.blurImageBlurRadiusOnTargetCommandBuffer(input, kBlurRadius, scratch, commandBuffer);
  saturation->filterImageOnTargetCommandBuffer(scratch, output, commandBuffer);
  sobel->filterImageOnTargetCommandBuffer(output, scratch, commandBuffer);
  suppress->filterImageOnTargetCommandBuffer(scratch, output, commandBuffer);
  include->filterImageOnTargetCommandBuffer(output, scratch, commandBuffer);
  output->copyImageCommandBuffer(scratch, commandBuffer);
}
