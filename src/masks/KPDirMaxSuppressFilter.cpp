/*
 * Passes the lower threshold to the fragment shader at buffer index 0 and the upper at index 1,
 * each as one float.
 */
#include "masks/KPDirMaxSuppressFilter.h"

#include "platform/gpu/RenderCommandEncoder.h"

void KPDirMaxSuppressFilter::updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                                        const std::shared_ptr<plat::gpu::Texture>&) {
  const float lower = lowerThreshold(), upper = upperThreshold();
  encoder.setFragmentBytes(&lower, sizeof(lower), 0);
  encoder.setFragmentBytes(&upper, sizeof(upper), 1);
}
