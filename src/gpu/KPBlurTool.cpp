#include "gpu/KPBlurTool.h"

#include "core/oZCommon.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GaussianBlur.h"

using namespace plat::gpu;

KPBlurTool::KPBlurTool()
    : context_(KPMetalContext::defaultContext()), useCIFilter_(!oZCommon::isFastBlurSupported()) {}

void KPBlurTool::blurImageBlurRadiusOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& source, float radius, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (useCIFilter_) {
    blurImageBlurRadiusOnTarget(source, radius, target);
    return;
  }
  if (commandBuffer) encodeBlur(source, radius, target, commandBuffer);
}

void KPBlurTool::blurImageBlurRadiusOnTarget(const std::shared_ptr<KPMetalImage>& source, float radius,
                                             const std::shared_ptr<KPMetalImage>& target) {
  auto commandBuffer = context_->newCommandBuffer();
  if (!commandBuffer) return;
  commandBuffer->setLabel("KPBlurTool");
  encodeBlur(source, radius, target, commandBuffer);
  commandBuffer->commit();
}

void KPBlurTool::encodeBlur(const std::shared_ptr<KPMetalImage>& source, float radius,
                            const std::shared_ptr<KPMetalImage>& target,
                            const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!source || !source->texture() || !target || !target->texture()) {
    plat::logWarning("KPBlurTool: blur without a source or target texture skipped");
    return;
  }
  const auto& in = source->texture();
  const auto& out = target->texture();
  GaussianBlur blur(context_->device(), radius);
  const bool direct = (out->usage() & TextureUsage::ShaderWrite) && out->width() == in->width() &&
                      out->height() == in->height() && out->pixelFormat() == in->pixelFormat();
  if (direct) {
    blur.encode(commandBuffer, in, out);
    return;
  }
  auto scratch = KPMetalImage::createWithSizeAndUsage(source->size(), KPMetalImage::kReadWriteRenderUsage);
  if (!scratch->texture()) return;
  blur.encode(commandBuffer, in, scratch->texture());
  target->copyImageCommandBuffer(scratch, commandBuffer);
}
