/*
 * Runs a compute filter rather than a quad draw; of KPMTLFilter it borrows just the static mask
 * expansion.
 */
#include "gpu/KPMTLLab2RGBFilter.h"

#include "gpu/KPMTLFilter.h"

KPMTLLab2RGBFilter::KPMTLLab2RGBFilter(std::shared_ptr<KPMetalContext> context)
    : KPMetalFilter("basic_lab2rgb_filter", std::move(context)) {}

void KPMTLLab2RGBFilter::updateUniforms(plat::gpu::ComputeCommandEncoder& encoder) {
  const auto selection = KPMTLFilter::channelSelection(channels_);
  encoder.setBytes(selection.data(), sizeof(selection), 0);
}
