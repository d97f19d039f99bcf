#include "masks/KPCannyEdgeDetector.h"

#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPSaturationFilter.h"
#include "masks/KPDirMaxSuppressFilter.h"
#include "masks/KPSobelFilter.h"
#include "masks/KPWeakPixelInclusionFilter.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/Texture.h"

KPCannyEdgeDetector::KPCannyEdgeDetector(int channels, const std::shared_ptr<KPMetalContext>& context)
    : KPImageFilter(channels, context), channels_(channels) {}

KPCannyEdgeDetector::~KPCannyEdgeDetector() = default;

void KPCannyEdgeDetector::makePasses() {
  if (sobel_) return;
  const auto context = metalContext();
  if (context->device()) blur_ = std::make_unique<plat::gpu::GaussianBlur>(context->device(), kBlurRadius);
  saturation_ = std::make_shared<KPSaturationFilter>(channels_, context);
  sobel_ = std::make_shared<KPSobelFilter>(channels_, context);
  suppress_ = std::make_shared<KPDirMaxSuppressFilter>(channels_, context);
  suppress_->setFilterValueForParam(kLowerThreshold, kKPImageFilterLowerThreshold);
  suppress_->setFilterValueForParam(kUpperThreshold, kKPImageFilterUpperThreshold);
  include_ = std::make_shared<KPWeakPixelInclusionFilter>(channels_, context);
}

std::shared_ptr<KPMetalImage> KPCannyEdgeDetector::scratchFor(size_t index, plat::Size size) {
  auto& scratch = scratch_[index];
  if (!scratch || scratch->size() != size)
    scratch = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  return scratch;
}

bool KPCannyEdgeDetector::blursStraightInto(const std::shared_ptr<plat::gpu::Texture>& source,
                                            const std::shared_ptr<plat::gpu::Texture>& target) const {
  return blur_ && source != target && (target->usage() & plat::gpu::TextureUsage::ShaderWrite) &&
         source->width() == target->width() && source->height() == target->height() &&
         source->pixelFormat() == target->pixelFormat();
}

void KPCannyEdgeDetector::filterTextureOnTargetCommandBuffer(
    const std::shared_ptr<plat::gpu::Texture>& source, const std::shared_ptr<plat::gpu::Texture>& target,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!source || !target || !commandBuffer) {
    plat::logError("The edge detector needs a source, a target and a command buffer");
    return;
  }
  makePasses();
  const auto input = KPMetalImage::createWithTextureNoCopy(source);
  const auto output = KPMetalImage::createWithTextureNoCopy(target);
  const auto scratch = scratchFor(0, input->size());
  const auto second = scratchFor(1, input->size());
  // At saturation 1 the saturation pass would copy the blurred colours as
  // they are, so the gradient reads them where the blur left them.
  const bool saturates = !saturation_->keepsColours();
  if (!blursStraightInto(source, target)) {
    KPBlurTool().blurImageBlurRadiusOnTargetCommandBuffer(input, kBlurRadius, scratch, commandBuffer);
    if (saturates) {
      saturation_->filterImageOnTargetCommandBuffer(scratch, second, commandBuffer);
      sobel_->filterImageOnTargetCommandBuffer(second, output, commandBuffer);
    } else {
      sobel_->filterImageOnTargetCommandBuffer(scratch, output, commandBuffer);
    }
    suppress_->filterImageOnTargetCommandBuffer(output, second, commandBuffer);
    // The scratch image keeps the blurred alpha, which the copy hands on.
    include_->filterImageOnTargetCommandBuffer(second, scratch, commandBuffer);
    output->copyImageCommandBuffer(scratch, commandBuffer);
    return;
  }
  // The same result without the final copy: the blur (all four channels)
  // goes into the target, whose alpha the colour-only passes then leave as
  // the copy would have left it.
  blur_->encode(commandBuffer, source, target);
  if (saturates) {
    saturation_->filterImageOnTargetCommandBuffer(output, scratch, commandBuffer);
    sobel_->filterImageOnTargetCommandBuffer(scratch, second, commandBuffer);
  } else {
    sobel_->filterImageOnTargetCommandBuffer(output, second, commandBuffer);
  }
  suppress_->filterImageOnTargetCommandBuffer(second, scratch, commandBuffer);
  include_->filterImageOnTargetCommandBuffer(scratch, output, commandBuffer);
}
