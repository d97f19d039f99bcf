#include "masks/oZMaskFigurePass.h"

#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"
#include "platform/gpu/Texture.h"

namespace {

constexpr kppass::QuadDraw::Quad kPositions{-1, -1, 1, -1, -1, 1, 1, 1};
constexpr kppass::QuadDraw::Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};

void clearTarget(plat::gpu::CommandBuffer& commandBuffer, const std::shared_ptr<plat::gpu::Texture>& target,
                 float value) {
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment.texture = target;
  pass.colorAttachment.loadAction = plat::gpu::LoadAction::Clear;
  pass.colorAttachment.clearColor = {value, value, value, value};
  if (auto encoder = commandBuffer.renderCommandEncoder(pass)) encoder->endEncoding();
}

}  // namespace

oZMaskFigurePass::oZMaskFigurePass(std::string label)
    : label_(std::move(label)), inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)) {}

oZMaskFigurePass::~oZMaskFigurePass() = default;

bool oZMaskFigurePass::buildWithFunctions(const std::string& vertexFunction,
                                          const std::string& fragmentFunction) {
  const auto context = KPMetalContext::defaultContext();
  fragmentFunction_ = fragmentFunction;
  pipeline_.reset();
  if (!context) return false;
  if (!sampler_) sampler_ = kppass::makeLinearClampSampler(*context, label_);
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(*context, {label_, vertexFunction, fragmentFunction}, error);
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  return pipeline_ != nullptr;
}

void oZMaskFigurePass::renderOnTarget(const std::shared_ptr<KPMetalImage>& target, const void* uniforms,
                                      size_t length) {
  render(target, uniforms, length, std::nullopt, 0);
}

void oZMaskFigurePass::renderOnTargetWithin(const std::shared_ptr<KPMetalImage>& target, const void* uniforms,
                                            size_t length, const PixelBox& box, float outside) {
  render(target, uniforms, length, box, outside);
}

void oZMaskFigurePass::render(const std::shared_ptr<KPMetalImage>& target, const void* uniforms,
                              size_t length, const std::optional<PixelBox>& box, float outside) {
  const auto context = KPMetalContext::defaultContext();
  if (!context || !pipeline_ || !target || !target->texture()) return;
  const auto& texture = target->texture();
  // A box that leaves the target is taken as no box: the function then
  // covers every pixel.
  const bool bounded =
      box && box->x + box->width <= texture->width() && box->y + box->height <= texture->height();
  kppass::QuadDraw draw;
  draw.label = label_;
  draw.pipeline = pipeline_;
  draw.sampler = sampler_;
  draw.positions = kPositions;
  draw.textureCoordinates = kTextureCoordinates;
  // The encoder copies the bytes as it records them.
  draw.setUniforms = [uniforms, length, bounded, &box](plat::gpu::RenderCommandEncoder& encoder) {
    encoder.setFragmentBytes(uniforms, length, 0);
    if (bounded) encoder.setScissorRect({box->x, box->y, box->width, box->height});
  };
  kppass::runOnOwnCommandBuffer(*context, {label_, inFlightSemaphore_, target, {}, false},
                                [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
                                  if (bounded) clearTarget(*commandBuffer, texture, outside);
                                  kppass::encodeQuadDraw(*commandBuffer, texture, draw);
                                });
}
