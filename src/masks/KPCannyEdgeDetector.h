#pragma once

// A two-valued edge map by the Canny method, entirely on the GPU: Gaussian
// blur (radius 2), saturation, Sobel gradient, directional non-maximum
// suppression (thresholds 0.1 and 0.4) and one weak-pixel inclusion pass,
// all encoded on one command buffer. The target (RGBA8, the input's size)
// then holds 1.0 in red on an edge pixel and 0 elsewhere; callers read the
// red byte and take values above 20 as edges.
//
// The passes and their programs are made on the first run and kept, as is
// two scratch images of the last input's size: on a software GPU building
// them costs far more than running them.

#include <array>
#include <memory>

#include "gpu/KPImageFilter.h"
#include "platform/graphics/Geometry.h"

namespace plat::gpu {
class GaussianBlur;
}
class KPMetalImage;
class KPSaturationFilter;
class KPSobelFilter;
class KPDirMaxSuppressFilter;
class KPWeakPixelInclusionFilter;

class KPCannyEdgeDetector : public KPImageFilter {
 public:
  static constexpr float kBlurRadius = 2.0f;
  static constexpr float kLowerThreshold = 0.1f;
  static constexpr float kUpperThreshold = 0.4f;

  KPCannyEdgeDetector(int channels, const std::shared_ptr<KPMetalContext>& context);
  ~KPCannyEdgeDetector() override;

  // Encodes the whole chain on the buffer without committing it; the base's
  // own-buffer entries (filterImageOnTarget) run it on a buffer of their own.
  void filterTextureOnTargetCommandBuffer(
      const std::shared_ptr<plat::gpu::Texture>& source, const std::shared_ptr<plat::gpu::Texture>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) override;

 private:
  void makePasses();
  std::shared_ptr<KPMetalImage> scratchFor(size_t index, plat::Size size);
  // Whether the blur can write the target itself (a size, format and usage
  // its kernel takes, and not the source).
  bool blursStraightInto(const std::shared_ptr<plat::gpu::Texture>& source,
                         const std::shared_ptr<plat::gpu::Texture>& target) const;

  int channels_;
  std::unique_ptr<plat::gpu::GaussianBlur> blur_;
  std::shared_ptr<KPSaturationFilter> saturation_;
  std::shared_ptr<KPSobelFilter> sobel_;
  std::shared_ptr<KPDirMaxSuppressFilter> suppress_;
  std::shared_ptr<KPWeakPixelInclusionFilter> include_;
  std::array<std::shared_ptr<KPMetalImage>, 2> scratch_;
};
