#pragma once

// What the engine's passes build the same way: the linear clamp-to-edge
// sampler, a render pipeline from two named library functions, and a run on a
// command buffer of the pass's own.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gpu/KPMetalContext.h"
#include "platform/gpu/Forward.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/Texture.h"

namespace plat {
class Semaphore;
}
namespace kppass {

// Null without a device.
std::shared_ptr<plat::gpu::SamplerState> makeLinearClampSampler(const KPMetalContext& context,
                                                                const std::string& label);

struct PipelineRequest {
  std::string label;
  std::string vertexFunction;
  std::string fragmentFunction;
  plat::gpu::PixelFormat pixelFormat = plat::gpu::PixelFormat::RGBA8Unorm;
  uint32_t writeMask = plat::gpu::ColorWriteMask::All;
  // Blending with add operations; off by default.
  bool blendingEnabled = false;
  plat::gpu::BlendFactor sourceRGBBlendFactor = plat::gpu::BlendFactor::One;
  plat::gpu::BlendFactor sourceAlphaBlendFactor = plat::gpu::BlendFactor::One;
  plat::gpu::BlendFactor destinationRGBBlendFactor = plat::gpu::BlendFactor::Zero;
  plat::gpu::BlendFactor destinationAlphaBlendFactor = plat::gpu::BlendFactor::Zero;
};

// Null with the reason in `error` (no device, a missing function, a link error).
std::shared_ptr<plat::gpu::RenderPipelineState> makeRenderPipeline(const KPMetalContext& context,
                                                                   const PipelineRequest& request,
                                                                   std::string& error);

// A pass whose pipeline failed to build stays failed; each later use is
// reported through the GPU validation path (PipelineUnavailable) and draws
// nothing. Whether the pipeline is there.
bool pipelineBuilt(bool built, std::string_view pass);

// One quad drawn over a target it loads: a triangle strip with clip-space
// positions at vertex buffer 0 and texture coordinates at 1 (the layout of
// "filter_basic_vertex_shader"), the source as fragment texture 0.
struct QuadDraw {
  using Quad = std::array<float, 8>;
  // The encoder's label and the pass named when its pipeline failed.
  std::string label;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline;
  std::shared_ptr<plat::gpu::Texture> source;
  std::shared_ptr<plat::gpu::SamplerState> sampler;
  Quad positions{};
  Quad textureCoordinates{};
  // Sets the pass's own uniforms, when it has any.
  std::function<void(plat::gpu::RenderCommandEncoder&)> setUniforms;
  // Only these target pixels are written, when set.
  std::optional<plat::gpu::Region> scissor;
};
void encodeQuadDraw(plat::gpu::CommandBuffer& commandBuffer,
                    const std::shared_ptr<plat::gpu::Texture>& target, const QuadDraw& draw);

struct OwnRun {
  std::string label;
  // Counted one run in flight: waited on before encoding, signalled when the
  // GPU has finished.
  std::shared_ptr<plat::Semaphore> inFlight;
  // Kept referenced until the completion handler has run, so a pass released
  // mid-run stays sound.
  std::shared_ptr<const void> keepAlive;
  // Runs in the completion handler, before the semaphore is signalled.
  std::function<void()> onCompleted;
  bool waitForCompletion = false;
};

// Makes a command buffer, waits on the semaphore, encodes, commits and, when
// asked, waits for completion. Nothing happens without a device.
void runOnOwnCommandBuffer(
    const KPMetalContext& context, OwnRun run,
    const std::function<void(const std::shared_ptr<plat::gpu::CommandBuffer>&)>& encode);

}  // namespace kppass
