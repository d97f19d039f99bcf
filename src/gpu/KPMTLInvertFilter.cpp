#include "gpu/KPMTLInvertFilter.h"

KPMTLInvertFilter::KPMTLInvertFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter("invert_fragment_shader", "Invert", std::move(context)) {}

void KPMTLInvertFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  const auto selection = channelSelection(channels_);
  const std::array<float, 8> uniforms{selection[0], selection[1], selection[2], selection[3], 0, 0, 0, 0};
  encoder.setFragmentBytes(uniforms.data(), sizeof(uniforms), 0);
}
