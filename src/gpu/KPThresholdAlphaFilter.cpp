/*
 * Runs the alpha threshold fragment shader, handing it the current threshold as one float in
 * fragment buffer 0.
 */
#include "gpu/KPThresholdAlphaFilter.h"

KPThresholdAlphaFilter::KPThresholdAlphaFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter("filter_alpha_threshold_fragment_shader", "ThesholdAlpha", std::move(context)) {}

void KPThresholdAlphaFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  encoder.setFragmentBytes(&threshold_, sizeof(threshold_), 0);
}
