#pragma once

// A two-valued edge map by the Canny method, entirely on the GPU: Gaussian
// blur (radius 2), saturation, Sobel gradient, directional non-maximum
// suppression (thresholds 0.1 and 0.4) and one weak-pixel inclusion pass,
// all encoded on one command buffer. The target (RGBA8, the input's size)
// then holds 1.0 in red on an edge pixel and 0 elsewhere; callers read the
// red byte and take values above 20 as edges.
//
// The auxiliary passes are made per run; the only other allocation is one
// scratch image.

#include "gpu/KPImageFilter.h"

class KPCannyEdgeDetector : public KPImageFilter {
 public:
  static constexpr float kBlurRadius = 2.0f;
  static constexpr float kLowerThreshold = 0.1f;
  static constexpr float kUpperThreshold = 0.4f;

  KPCannyEdgeDetector(int channels, const std::shared_ptr<KPMetalContext>& context)
      : KPImageFilter(channels, context), channels_(channels) {}

  // Encodes the whole chain on the buffer without committing it; the base's
  // own-buffer entries (filterImageOnTarget) run it on a buffer of their own.
  void filterTextureOnTargetCommandBuffer(
      const std::shared_ptr<plat::gpu::Texture>& source, const std::shared_ptr<plat::gpu::Texture>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) override;

 private:
  int channels_;
};
