#include "gpu/KPMTLLab2RGBFilter.h"

#include "gpu/KPMTLFilter.h"

KPMTLLab2RGBFilter::KPMTLLab2RGBFilter(std::shared_ptr<KPMetalContext> context)
    : KPMetalFilter("basic_lab2rgb_filter", std::move(context)) {}

void KPMTLLab2RGBFilter::updateUniforms(plat::gpu::ComputeCommandEncoder& encoder) {
  const auto selection = KPMTLFilter::channelSelection(channels_);
  const std::array<float, 8> uniforms{selection[0], selection[1], selection[2], selection[3], 0, 0, 0, 0};
  encoder.setBytes(uniforms.data(), sizeof(uniforms), 0);
}
