/*
 * Projects one or more source images into a rectangle of a target. A run checks its images, takes
 * the single in-flight slot, snaps the rectangle to pixels, writes its corners into two shared
 * vertex buffers and draws a four-vertex strip. Those buffers are rewritten by the CPU at each
 * run, so the slot matters: without it a new run could change corners that an earlier draw is
 * still reading.
 */
#include "gpu/KPRectangleProjector.h"

#include <cmath>
#include <cstring>

#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

// The fragment function's name also labels the sampler and the pipeline. Without a context or
// device the constructor returns early and the pipeline and buffers stay null; the pipeline check
// in the run then keeps encodeRect from touching them.
KPRectangleProjector::KPRectangleProjector(const std::string& fragmentFunction, uint32_t writeMask,
                                           std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)) {
  if (!context_ || !context_->device()) return;
  sampler_ = kppass::makeLinearClampSampler(*context_, fragmentFunction);
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(*context_,
                                         {fragmentFunction, "image_projector_vertex_shader", fragmentFunction,
                                          PixelFormat::RGBA8Unorm, writeMask},
                                         error);
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  const auto& device = context_->device();
  // The two target-side buffers are only sized here, as their corners change with each rectangle;
  // the source corners are constant and are filled in once.
  vertexBuffer_ = device->newBuffer(sizeof(Quad));
  textureBuffer_ = device->newBuffer(kSourceCorners.data(), sizeof(kSourceCorners));
  targetTextureBuffer_ = device->newBuffer(sizeof(Quad));
}

KPRectangleProjector::~KPRectangleProjector() = default;

// Works in pixels and converts back to fractions. On a target 100 wide, x 0.126 is 12.6 pixels and
// becomes 0.13, while width 0.253 is 25.3 pixels and becomes 0.26. The right edge follows from the
// two rounded values and is not rounded by itself. Both target sides must be above zero, since
// they are divisors.
plat::Rect KPRectangleProjector::snapRectToTarget(plat::Rect rect, plat::Size targetSize) {
  const auto w = static_cast<float>(targetSize.width);
  const auto h = static_cast<float>(targetSize.height);
  return {std::round(static_cast<float>(rect.origin.x) * w) / w,
          std::round(static_cast<float>(rect.origin.y) * h) / h,
          std::ceil(static_cast<float>(rect.size.width) * w) / w,
          std::ceil(static_cast<float>(rect.size.height) * h) / h};
}

// Maps fractions from 0 to 1 with y down onto clip space from -1 to 1 with y up. Origin (0.25,
// 0.5) with size (0.5, 0.25) gives left -0.5, right 0.5, top 0 and bottom -0.5. The corner order
// must stay that of kSourceCorners, or the image would be mirrored or twisted.
KPRectangleProjector::Quad KPRectangleProjector::positionsForRect(plat::Rect r) {
  const auto left = static_cast<float>(2 * r.origin.x - 1);
  const auto right = static_cast<float>(2 * (r.origin.x + r.size.width) - 1);
  const auto top = static_cast<float>(1 - 2 * r.origin.y);
  const auto bottom = static_cast<float>(1 - 2 * (r.origin.y + r.size.height));
  return {left, top, right, top, left, bottom, right, bottom};
}

// Same corner order but no flip, because these are positions within the target counted from its
// top-left: the rectangle above gives left 0.25, right 0.75, top 0.5 and bottom 0.75.
KPRectangleProjector::Quad KPRectangleProjector::targetCornersForRect(plat::Rect r) {
  const auto left = static_cast<float>(r.origin.x);
  const auto right = static_cast<float>(r.origin.x + r.size.width);
  const auto top = static_cast<float>(r.origin.y);
  const auto bottom = static_cast<float>(r.origin.y + r.size.height);
  return {left, top, right, top, left, bottom, right, bottom};
}

void KPRectangleProjector::projectImageOnTargetInsideRect(const std::shared_ptr<KPMetalImage>& source,
                                                          const std::shared_ptr<KPMetalImage>& target,
                                                          plat::Rect rect) {
  projectImagesOnTargetInsideRect({source}, target, rect);
}

void KPRectangleProjector::projectImagesOnTargetInsideRect(
    const std::vector<std::shared_ptr<KPMetalImage>>& sources, const std::shared_ptr<KPMetalImage>& target,
    plat::Rect rect) {
  if (!context_ || !target || !target->texture()) return;
  // One source without a texture cancels the whole run, before a command buffer or the in-flight
  // slot is taken.
  for (const auto& source : sources)
    if (!source || !source->texture()) return;
  // The lambda captures the arguments by reference, so it has to run before this call returns.
  kppass::runOnOwnCommandBuffer(*context_,
                                {"MTLFlt: RectangleProjector", inFlightSemaphore_, nullptr, nullptr, false},
                                [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
                                  if (kppass::pipelineBuilt(pipeline_ != nullptr, "KPRectangleProjector"))
                                    encodeRect(sources, target, rect, commandBuffer);
                                });
}

void KPRectangleProjector::encodeRect(const std::vector<std::shared_ptr<KPMetalImage>>& sources,
                                      const std::shared_ptr<KPMetalImage>& target, plat::Rect rect,
                                      const std::shared_ptr<CommandBuffer>& commandBuffer) {
  const plat::Rect snapped = snapRectToTarget(rect, target->size());
  const Quad positions = positionsForRect(snapped);
  const Quad corners = targetCornersForRect(snapped);
  std::memcpy(vertexBuffer_->contents(), positions.data(), sizeof(positions));
  std::memcpy(targetTextureBuffer_->contents(), corners.data(), sizeof(corners));
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target->texture();
  // A load action covers the whole attachment, not just the quad, so Clear would erase the pixels
  // around the rectangle.
  pass.colorAttachment.loadAction = LoadAction::Load;
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setRenderPipelineState(pipeline_);
  encoder->setVertexBuffer(vertexBuffer_, 0, 0);
  encoder->setVertexBuffer(textureBuffer_, 0, 1);
  encoder->setVertexBuffer(targetTextureBuffer_, 0, 2);
  // The order of the sources decides their texture units, so it must match what the fragment
  // function expects.
  for (size_t i = 0; i < sources.size(); ++i)
    encoder->setFragmentTexture(sources[i]->texture(), static_cast<uint32_t>(i));
  encoder->setFragmentSamplerState(sampler_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}
