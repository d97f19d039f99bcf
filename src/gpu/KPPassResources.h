#pragma once

// What the engine's passes build the same way: the linear clamp-to-edge
// sampler and a render pipeline from two named library functions.

#include <memory>
#include <string>

#include "gpu/KPMetalContext.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"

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
};

// Null with the reason in `error` (no device, a missing function, a link error).
std::shared_ptr<plat::gpu::RenderPipelineState> makeRenderPipeline(const KPMetalContext& context,
                                                                   const PipelineRequest& request,
                                                                   std::string& error);

}  // namespace kppass
