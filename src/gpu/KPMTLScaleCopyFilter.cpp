/*
 * A copy pass with another fragment function: mask and mirroring come from KPMTLCopyFilter, while
 * this override adds scale_ as float 4 after the mask.
 */
#include "gpu/KPMTLScaleCopyFilter.h"

KPMTLScaleCopyFilter::KPMTLScaleCopyFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLCopyFilter("filter_scale_copy_fragment_shader", std::move(context)) {}

void KPMTLScaleCopyFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  const auto selection = channelSelection(channels());
  const std::array<float, 8> uniforms{
      selection[0], selection[1], selection[2], selection[3], scale_, 0, 0, 0};
  encoder.setFragmentBytes(uniforms.data(), sizeof(uniforms), 0);
}
