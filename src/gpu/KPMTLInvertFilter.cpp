/*
 * Runs the base pass with the invert fragment function, passing the channel mask as four floats at
 * index 0.
 */
#include "gpu/KPMTLInvertFilter.h"

KPMTLInvertFilter::KPMTLInvertFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter("invert_fragment_shader", "Invert", std::move(context)) {}

void KPMTLInvertFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  const auto selection = channelSelection(channels_);
  encoder.setFragmentBytes(selection.data(), sizeof(selection), 0);
}
