#pragma once

// The Canny chain's non-maximum suppression: keeps a pixel only where its
// gradient magnitude is the largest along the gradient's direction, marking
// it strong at or above "upperThreshold" and weak at or above
// "lowerThreshold".

#include "gpu/KPImageFilter.h"

class KPDirMaxSuppressFilter : public KPImageFilter {
 public:
  KPDirMaxSuppressFilter() : KPDirMaxSuppressFilter(15, nullptr) {}
  KPDirMaxSuppressFilter(int channels, const std::shared_ptr<KPMetalContext>&)
      : KPImageFilter("directional_non_maximum_suppression_fragment_shader", "DNMSFLT", channels) {}

  float lowerThreshold() const { return float(param(kKPImageFilterLowerThreshold)); }
  float upperThreshold() const { return float(param(kKPImageFilterUpperThreshold)); }

 protected:
  void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                  const std::shared_ptr<plat::gpu::Texture>& input) override;
};
