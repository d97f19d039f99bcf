/*
 * Builds the GPU objects that passes need and encodes their draws. A pipeline request is first
 * looked up among the pipelines still in use; only a miss compiles and links, and the result is
 * then recorded through a weak reference, so its lifetime stays with the passes that hold it.
 * Quads are encoded over a target whose contents are loaded first. A separate helper wraps a
 * pass's encoding in its own command buffer, whose completion gives back the semaphore count taken
 * before encoding.
 */
#include "gpu/KPPassResources.h"

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/ShaderLibrary.h"

using namespace plat::gpu;

namespace kppass {

// No address mode is set here, so the clamping rests on the descriptor's defaults.
std::shared_ptr<SamplerState> makeLinearClampSampler(const KPMetalContext& context,
                                                     const std::string& label) {
  if (!context.device()) return nullptr;
  SamplerDescriptor sampler;
  sampler.minFilter = SamplerFilter::Linear;
  sampler.magFilter = SamplerFilter::Linear;
  sampler.label = label;
  return context.device()->newSamplerState(sampler);
}

namespace {

// Pipelines in use, by everything that makes them: a pass made while another
// user holds the same pipeline (the screen's compositor while an export
// flattens) takes it instead of compiling and linking it again. Entries hold
// no pipeline alive.
class LivePipelines {
 public:
  // Covers every field of the request plus the device and library addresses. Two requests that
  // differ only in write mask, 14 against 15, get two entries. A field added to PipelineRequest
  // must be added here too, or requests that differ in it would share one pipeline.
  static std::string keyOf(const KPMetalContext& context, const PipelineRequest& request) {
    return fmt::format(
        "{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", static_cast<const void*>(context.device().get()),
        static_cast<const void*>(context.library().get()), request.label, request.vertexFunction,
        request.fragmentFunction, static_cast<uint32_t>(request.pixelFormat), request.writeMask,
        request.blendingEnabled, static_cast<uint32_t>(request.sourceRGBBlendFactor),
        static_cast<uint32_t>(request.sourceAlphaBlendFactor),
        static_cast<uint32_t>(request.destinationRGBBlendFactor),
        static_cast<uint32_t>(request.destinationAlphaBlendFactor));
  }
  std::shared_ptr<RenderPipelineState> find(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto found = pipelines_.find(key);
    // lock() takes a strong reference in one step, so the pipeline cannot vanish between a check
    // and its use. An expired entry gives null, the same as a missing one.
    return found == pipelines_.end() ? nullptr : found->second.lock();
  }
  void keep(const std::string& key, const std::shared_ptr<RenderPipelineState>& pipeline) {
    std::lock_guard lock(mutex_);
    // Dead entries are dropped on each insertion, which keeps the map from growing with pipelines
    // nobody holds.
    std::erase_if(pipelines_, [](const auto& entry) { return entry.second.expired(); });
    pipelines_[key] = pipeline;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::weak_ptr<RenderPipelineState>> pipelines_;
};

LivePipelines& livePipelines() {
  static LivePipelines pipelines;
  return pipelines;
}

std::shared_ptr<RenderPipelineState> buildRenderPipeline(const KPMetalContext& context,
                                                         const PipelineRequest& request, std::string& error);

}  // namespace

std::shared_ptr<RenderPipelineState> makeRenderPipeline(const KPMetalContext& context,
                                                        const PipelineRequest& request, std::string& error) {
  if (!context.device()) {
    error = "no GPU device";
    return nullptr;
  }
  const std::string key = LivePipelines::keyOf(context, request);
  // A hit leaves `error` untouched, so callers must judge by the returned pointer.
  if (auto live = livePipelines().find(key)) return live;
  // The map's mutex is not held here, so a slow link blocks no other lookup. Two threads that miss
  // together each build a pipeline, and the later keep() takes the entry.
  auto built = buildRenderPipeline(context, request, error);
  if (built) livePipelines().keep(key, built);
  return built;
}

namespace {

std::shared_ptr<RenderPipelineState> buildRenderPipeline(const KPMetalContext& context,
                                                         const PipelineRequest& request, std::string& error) {
  RenderPipelineDescriptor descriptor;
  descriptor.label = request.label;
  descriptor.vertexFunction = context.library()->makeFunction(request.vertexFunction);
  descriptor.fragmentFunction = context.library()->makeFunction(request.fragmentFunction);
  if (!descriptor.vertexFunction || !descriptor.fragmentFunction) {
    // When both functions are missing, the vertex function is the one named.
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

}  // namespace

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
  // Load keeps what the target already holds outside the quad and gives blending its destination.
  pass.colorAttachment.loadAction = LoadAction::Load;
  auto encoder = commandBuffer.renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel(draw.label);
  encoder->setRenderPipelineState(draw.pipeline);
  // The size is that of the whole array: 8 floats, 32 bytes, an x and y for each of the 4 vertices
  // drawn below.
  encoder->setVertexBytes(draw.positions.data(), sizeof(draw.positions), 0);
  encoder->setVertexBytes(draw.textureCoordinates.data(), sizeof(draw.textureCoordinates), 1);
  if (draw.source) encoder->setFragmentTexture(draw.source, 0);
  encoder->setFragmentSamplerState(draw.sampler, 0);
  // Runs after the quad's own bindings, so the callback may replace them, and before the draw that
  // uses them.
  if (draw.setUniforms) draw.setUniforms(*encoder);
  if (draw.scissor) encoder->setScissorRect(*draw.scissor);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}

void runOnOwnCommandBuffer(
    const KPMetalContext& context, OwnRun run,
    const std::function<void(const std::shared_ptr<plat::gpu::CommandBuffer>&)>& encode) {
  auto commandBuffer = context.newCommandBuffer();
  if (!commandBuffer) return;
  commandBuffer->setLabel(run.label);
  // Waits only once the buffer exists, so the early return above takes no count that nothing would
  // give back. With a count of 1, a second run blocks here until the first one's handler has
  // signalled.
  run.inFlight->wait();
  // Added before the commit, so the run cannot finish without it. The semaphore is copied, while
  // keepAlive and onCompleted are moved out of `run` and must not be read from it afterwards.
  commandBuffer->addCompletedHandler([semaphore = run.inFlight, keepAlive = std::move(run.keepAlive),
                                      onCompleted = std::move(run.onCompleted)](plat::gpu::CommandBuffer&) {
    if (onCompleted) onCompleted();
    semaphore->signal();
  });
  // The callback must leave the buffer uncommitted, as the commit follows here.
  encode(commandBuffer);
  commandBuffer->commit();
  if (run.waitForCompletion) commandBuffer->waitUntilCompleted();
}

}  // namespace kppass
