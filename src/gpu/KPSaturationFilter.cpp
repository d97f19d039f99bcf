/*
 * An image filter that passes its saturation parameter to the fragment shader as a single float.
 */
#include "gpu/KPSaturationFilter.h"

KPSaturationFilter::KPSaturationFilter() : KPSaturationFilter(15, nullptr) {}

KPSaturationFilter::KPSaturationFilter(int channels, const std::shared_ptr<KPMetalContext>&)
    : KPImageFilter("saturation_filter_fragment_shader", "SATFLT", channels) {
  // Starting at 1 makes a new filter leave colours unchanged until the parameter is set.
  setFilterValueForParam(1.0, kKPImageFilterSaturation);
}

void KPSaturationFilter::updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                                    const std::shared_ptr<plat::gpu::Texture>&) {
  // Parameters are doubles; the shader gets a four-byte float.
  const float saturation = static_cast<float>(param(kKPImageFilterSaturation));
  encoder.setFragmentBytes(&saturation, sizeof(saturation), 0);
}
