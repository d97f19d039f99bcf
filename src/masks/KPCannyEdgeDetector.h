#pragma once

// A two-valued edge map by the Canny method, entirely on the GPU: Gaussian
// blur (radius 2), Sobel gradient, directional non-maximum suppression
// (thresholds 0.1 and 0.4) and one weak-pixel inclusion pass, all encoded
// on one command buffer. The channels of the filter's mask then hold 1.0 on
// an edge pixel and 0 elsewhere, the others the blurred input (so with the
// colour channels, the target keeps the blurred alpha); callers read the
// red byte and take values above 20 as edges.
//
// The chain, its programs and its scratch images are made on the first run
// and kept: on a software GPU building them costs far more than running
// them.

#include <memory>

#include "gpu/KPImageFilter.h"

namespace plat::gpu {
class EdgeMap;
}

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
  int channels_;
  std::unique_ptr<plat::gpu::EdgeMap> edges_;
};
