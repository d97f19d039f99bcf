#pragma once

#include "gpu/KPImageFilter.h"

// Multiplies colour saturation by "saturation" (1 unchanged, 0 grey, above 1 stronger).
class KPSaturationFilter : public KPImageFilter {
 public:
  KPSaturationFilter();
  KPSaturationFilter(int channels, const std::shared_ptr<KPMetalContext>& context);

  // Whether the pass gives back every colour as it is (saturation 1).
  bool keepsColours() const { return param(kKPImageFilterSaturation) == 1.0; }

 protected:
  void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                  const std::shared_ptr<plat::gpu::Texture>& input) override;
};
