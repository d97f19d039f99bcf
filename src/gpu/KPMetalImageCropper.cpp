/*
 * Draws a rectangle of one texture over the whole of another as a four-vertex strip. The sampler
 * and pipeline are made once in the constructor; each crop then turns its rectangle into texture
 * coordinates and records one render pass on a command buffer of its own. The coordinates sit in a
 * member shared by all crops on the object, so they are written only inside the recorded callback.
 */
#include "gpu/KPMetalImageCropper.h"

#include "gpu/KPMTLFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

KPMetalImageCropper::KPMetalImageCropper(uint32_t writeMask) : context_(KPMetalContext::defaultContext()) {
  sampleState_ = kppass::makeLinearClampSampler(*context_, "Cropper");
  std::string error;
  pipelineState_ = kppass::makeRenderPipeline(
      *context_,
      {"Cropper", "cropper_vertex_shader", "cropper_fragment_shader", PixelFormat::RGBA8Unorm, writeMask},
      error);
  // A failed build still leaves a usable object: hasPipeline() is false and later crops record a
  // pass that draws nothing.
  if (!pipelineState_) plat::logError("Error occurred : {}", error);
}

// The image sides must not be zero, as both are divided by. For a 200 x 100 image and a 100 x 50
// rectangle at (50, 20), u runs from 0.25 to 0.75 and v from 0.2 to 0.7. Nothing is clamped, so a
// rectangle past the edge gives values outside 0 to 1.
std::array<float, 8> KPMetalImageCropper::computeTextureCoordinatesOfImageSizeForCropRect(
    const plat::Size& imageSize, const plat::Rect& cropRect) {
  const float invWidth = 1.0f / static_cast<float>(imageSize.width);
  const float invHeight = 1.0f / static_cast<float>(imageSize.height);
  const float u0 = static_cast<float>(cropRect.origin.x) * invWidth;
  const float v0 = static_cast<float>(cropRect.origin.y) * invHeight;
  const float u1 = invWidth * static_cast<float>(cropRect.origin.x + cropRect.size.width);
  const float v1 = invHeight * static_cast<float>(cropRect.origin.y + cropRect.size.height);
  return {u0, v0, u1, v0, u0, v1, u1, v1};
}

void KPMetalImageCropper::cropImageWithCropRectOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                                        const plat::Rect& cropRect,
                                                        const std::shared_ptr<KPMetalImage>& target) {
  if (!source || !source->texture() || !target || !target->texture()) return;
  // Waited for, so the crop is never left in flight.
  kppass::runOnOwnCommandBuffer(
      *context_, {"MTLFlt: Cropper", inFlightSemaphore_, nullptr, nullptr, true},
      [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
        textureCoordinates_ = computeTextureCoordinatesOfImageSizeForCropRect(source->size(), cropRect);
        RenderPassDescriptor pass;
        pass.colorAttachment.texture = target->texture();
        // Load keeps the target's channels that the write mask leaves out; a clear would wipe
        // them.
        pass.colorAttachment.loadAction = LoadAction::Load;
        pass.colorAttachment.clearColor = {0, 0, 0, 0};
        if (auto encoder = commandBuffer->renderCommandEncoder(pass)) {
          encoder->setLabel("Cropper");
          if (kppass::pipelineBuilt(pipelineState_ != nullptr, "KPMetalImageCropper")) {
            encoder->setRenderPipelineState(pipelineState_);
            encoder->setVertexBytes(KPMTLFilter::kQuadPositions.data(), sizeof(KPMTLFilter::kQuadPositions),
                                    0);
            encoder->setVertexBytes(textureCoordinates_.data(), sizeof(textureCoordinates_), 1);
            encoder->setFragmentTexture(source->texture(), 0);
            encoder->setFragmentSamplerState(sampleState_, 0);
            encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
          }
          // Ended outside the pipeline check, because an encoder must be closed before its command
          // buffer is committed.
          encoder->endEncoding();
        }
      });
}

std::shared_ptr<KPMetalImage> KPMetalImageCropper::cropImageWithCropRect(
    const std::shared_ptr<KPMetalImage>& source, const plat::Rect& cropRect) {
  // The new image is returned even when the crop was skipped, as for a null source.
  auto target = KPMetalImage::createWithSize(cropRect.size);
  cropImageWithCropRectOnTarget(source, cropRect, target);
  return target;
}
