#include "gpu/KPMTLRGB2LabFilter.h"

#include "gpu/KPMTLFilter.h"

KPMTLRGB2LabFilter::KPMTLRGB2LabFilter(std::shared_ptr<KPMetalContext> context)
    : KPMetalFilter("basic_rgb2lab_filter", std::move(context)) {}

void KPMTLRGB2LabFilter::updateUniforms(plat::gpu::ComputeCommandEncoder& encoder) {
  const auto selection = KPMTLFilter::channelSelection(channels_);
  const std::array<float, 8> uniforms{selection[0], selection[1], selection[2], selection[3], 0, 0, 0, 0};
  encoder.setBytes(uniforms.data(), sizeof(uniforms), 0);
}
