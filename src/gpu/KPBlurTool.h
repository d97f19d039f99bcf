#pragma once

// The program's Gaussian blur (sigma = the radius; edge pixels extend
// outwards), on the GPU layer's kernel. The command-buffer form encodes on the
// caller's buffer unless useCIFilter() is set (by default where the fast blur
// is not supported); the other form, and the command-buffer form with
// useCIFilter(), commit a buffer of their own without waiting (order with
// other work comes from the one queue).

#include <memory>

#include "gpu/KPMetalContext.h"

class KPMetalImage;

class KPBlurTool {
 public:
  KPBlurTool();

  bool useCIFilter() const { return useCIFilter_; }
  void setUseCIFilter(bool use) { useCIFilter_ = use; }

  void blurImageBlurRadiusOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& source, float radius, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void blurImageBlurRadiusOnTarget(const std::shared_ptr<KPMetalImage>& source, float radius,
                                   const std::shared_ptr<KPMetalImage>& target);

 private:
  // Targets the kernel cannot write directly (no shader-write usage, another
  // size) receive the blur through a scratch image and a resampling copy.
  void encodeBlur(const std::shared_ptr<KPMetalImage>& source, float radius,
                  const std::shared_ptr<KPMetalImage>& target,
                  const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  std::shared_ptr<KPMetalContext> context_;
  bool useCIFilter_ = false;
};
