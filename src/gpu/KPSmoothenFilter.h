#pragma once

#include <memory>

#include "gpu/KPImageFilter.h"

class KPMetalImage;

// One direction of an edge-preserving (bilateral) smoothing: radius
// "smoothen" x 7 + 1 texels, horizontal when "smoothenHorizontal" is not 0.
class KPSmoothenFilter : public KPImageFilter {
 public:
  KPSmoothenFilter();
  KPSmoothenFilter(int channels, const std::shared_ptr<KPMetalContext>& context);

  float radius() const;
  // Texel i of the 256-wide intensity kernel: a Gaussian of 12.8 grey levels.
  static uint8_t intensityWeight(int level);
  // The spatial kernel for a radius: one byte per offset from the integer part
  // of -radius up to radius, 0 in a trailing texel no offset fills.
  static std::vector<uint8_t> spatialWeights(float radius);

 protected:
  void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                  const std::shared_ptr<plat::gpu::Texture>& input) override;

 private:
  std::shared_ptr<KPMetalImage> intensityKernel_;
};
