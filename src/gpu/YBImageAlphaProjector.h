#pragma once

// Writes an image's colour with a second image's red channel as alpha into a
// rectangle of a target (see KPRectangleProjector); the target keeps its
// pixels outside the rectangle.

#include "gpu/KPRectangleProjector.h"
#include "platform/gpu/GpuTypes.h"

class YBImageAlphaProjector : public KPRectangleProjector {
 public:
  explicit YBImageAlphaProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPRectangleProjector("image_alpha_projector_fragment_shader", plat::gpu::ColorWriteMask::All,
                             std::move(context)) {}

  void projectImageAndAlphaOnTargetInsideRect(const std::shared_ptr<KPMetalImage>& image,
                                              const std::shared_ptr<KPMetalImage>& alpha,
                                              const std::shared_ptr<KPMetalImage>& target, plat::Rect rect) {
    projectImagesOnTargetInsideRect({image, alpha}, target, rect);
  }
};
