/*
 * Decides when filtering an input would change nothing, and lazily makes the sampler for reading
 * it unfiltered.
 */
#include "gpu/KPTexelAlignedInput.h"

#include "gpu/KPMetalContext.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/SamplerState.h"

KPTexelAlignedInput::KPTexelAlignedInput() = default;
KPTexelAlignedInput::~KPTexelAlignedInput() = default;

// The comparisons are exact on purpose of the one-to-one mapping: a scale of 0.999 or a tiny
// offset already moves texel centres off pixel centres.
bool KPTexelAlignedInput::mapsTexelForTexel(plat::Size input, plat::Size target,
                                            const oZBlendInfo& placement) {
  return input == target && placement.angle == 0 && placement.offset.x == 0 && placement.offset.y == 0 &&
         placement.scale.width == 1 && placement.scale.height == 1;
}

const std::shared_ptr<plat::gpu::SamplerState>& KPTexelAlignedInput::unfilteredSampler(
    const KPMetalContext& context) {
  // Without a device the member stays null and the next call tries again; once made, the sampler
  // is kept whatever context is passed later.
  if (!unfilteredSampler_ && context.device()) {
    plat::gpu::SamplerDescriptor descriptor;  // nearest, clamped to the edge
    descriptor.label = "unfiltered input";
    unfilteredSampler_ = context.device()->newSamplerState(descriptor);
  }
  return unfilteredSampler_;
}

std::vector<uint32_t> KPTexelAlignedInput::unitsReadInPlace(plat::Size) const {
  return {};
}
