#include "gpu/KPPassResources.h"

#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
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
    return nullptr;
  }
  descriptor.colorAttachment.pixelFormat = request.pixelFormat;
  descriptor.colorAttachment.writeMask = request.writeMask;
  return context.device()->newRenderPipelineState(descriptor, error);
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
