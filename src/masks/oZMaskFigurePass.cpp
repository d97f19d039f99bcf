#include "masks/oZMaskFigurePass.h"

#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

constexpr kppass::QuadDraw::Quad kPositions{-1, -1, 1, -1, -1, 1, 1, 1};
constexpr kppass::QuadDraw::Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};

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
  const auto context = KPMetalContext::defaultContext();
  if (!context || !pipeline_ || !target || !target->texture()) return;
  kppass::QuadDraw draw;
  draw.label = label_;
  draw.pipeline = pipeline_;
  draw.sampler = sampler_;
  draw.positions = kPositions;
  draw.textureCoordinates = kTextureCoordinates;
  // The encoder copies the bytes as it records them.
  draw.setUniforms = [uniforms, length](plat::gpu::RenderCommandEncoder& encoder) {
    encoder.setFragmentBytes(uniforms, length, 0);
  };
  kppass::runOnOwnCommandBuffer(*context, {label_, inFlightSemaphore_, target, {}, false},
                                [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
                                  kppass::encodeQuadDraw(*commandBuffer, target->texture(), draw);
                                });
}
