#include "gpu/KPPassResources.h"

#include <fmt/format.h>

#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/ShaderLibrary.h"

using namespace plat::gpu;

namespace kppass {

std::shared_ptr<SamplerState> makeLinearClampSampler(const KPMetalContext& context,
                                                     const std::string& label) {
  if (!context.device()) return nullptr;
  SamplerDescriptor sampler;
  sampler.minFilter = SamplerFilter::Linear;
  sampler.magFilter = SamplerFilter::Linear;
  sampler.label = label;
  return context.device()->newSamplerState(sampler);
}

std::shared_ptr<RenderPipelineState> makeRenderPipeline(const KPMetalContext& context,
                                                        const PipelineRequest& request, std::string& error) {
  if (!context.device()) {
    error = "no GPU device";
    return nullptr;
  }
  RenderPipelineDescriptor descriptor;
  descriptor.label = request.label;
  descriptor.vertexFunction = context.library()->makeFunction(request.vertexFunction);
  descriptor.fragmentFunction = context.library()->makeFunction(request.fragmentFunction);
  if (!descriptor.vertexFunction || !descriptor.fragmentFunction) {
    error = "no function " + (descriptor.vertexFunction ? request.fragmentFunction : request.vertexFunction);
    reportValidationError(ValidationCode::PipelineBuildFailed,
                          fmt::format("render pipeline \"{}\": {}", request.label, error));
    return nullptr;
  }
  descriptor.colorAttachment.pixelFormat = request.pixelFormat;
  descriptor.colorAttachment.writeMask = request.writeMask;
  descriptor.colorAttachment.blendingEnabled = request.blendingEnabled;
  descriptor.colorAttachment.sourceRGBBlendFactor = request.sourceRGBBlendFactor;
  descriptor.colorAttachment.sourceAlphaBlendFactor = request.sourceAlphaBlendFactor;
  descriptor.colorAttachment.destinationRGBBlendFactor = request.destinationRGBBlendFactor;
  descriptor.colorAttachment.destinationAlphaBlendFactor = request.destinationAlphaBlendFactor;
  return context.device()->newRenderPipelineState(descriptor, error);
}

bool pipelineBuilt(bool built, std::string_view pass) {
  if (!built)
    reportValidationError(ValidationCode::PipelineUnavailable,
                          fmt::format("{}: its pipeline failed to build; nothing is drawn", pass));
  return built;
}

void encodeQuadDraw(CommandBuffer& commandBuffer, const std::shared_ptr<Texture>& target,
                    const QuadDraw& draw) {
  if (!pipelineBuilt(draw.pipeline != nullptr, draw.label)) return;
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target;
  pass.colorAttachment.loadAction = LoadAction::Load;
  auto encoder = commandBuffer.renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel(draw.label);
  encoder->setRenderPipelineState(draw.pipeline);
  encoder->setVertexBytes(draw.positions.data(), sizeof(draw.positions), 0);
  encoder->setVertexBytes(draw.textureCoordinates.data(), sizeof(draw.textureCoordinates), 1);
  if (draw.source) encoder->setFragmentTexture(draw.source, 0);
  encoder->setFragmentSamplerState(draw.sampler, 0);
  if (draw.setUniforms) draw.setUniforms(*encoder);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}

void runOnOwnCommandBuffer(
    const KPMetalContext& context, OwnRun run,
    const std::function<void(const std::shared_ptr<plat::gpu::CommandBuffer>&)>& encode) {
  auto commandBuffer = context.newCommandBuffer();
  if (!commandBuffer) return;
  commandBuffer->setLabel(run.label);
  run.inFlight->wait();
  commandBuffer->addCompletedHandler([semaphore = run.inFlight, keepAlive = std::move(run.keepAlive),
                                      onCompleted = std::move(run.onCompleted)](plat::gpu::CommandBuffer&) {
    if (onCompleted) onCompleted();
    semaphore->signal();
  });
  encode(commandBuffer);
  commandBuffer->commit();
  if (run.waitForCompletion) commandBuffer->waitUntilCompleted();
}

}  // namespace kppass
