/*
 * Compute counterpart of the Lab-to-RGB filter, with the same uniform layout: four channel floats
 * at index 0.
 */
#include "gpu/KPMTLRGB2LabFilter.h"

#include "gpu/KPMTLFilter.h"

KPMTLRGB2LabFilter::KPMTLRGB2LabFilter(std::shared_ptr<KPMetalContext> context)
    : KPMetalFilter("basic_rgb2lab_filter", std::move(context)) {}

void KPMTLRGB2LabFilter::updateUniforms(plat::gpu::ComputeCommandEncoder& encoder) {
  const auto selection = KPMTLFilter::channelSelection(channels_);
  encoder.setBytes(selection.data(), sizeof(selection), 0);
}
