#pragma once

// Puts an image under a rectangle of a target (see KPRectangleProjector):
// opaque target pixels keep their colour, transparent ones take the image's,
// partly covered ones mix by the target's alpha. The tools make theirs with
// write mask 14 so the target's alpha stays.

#include "gpu/KPRectangleProjector.h"
#include "platform/gpu/GpuTypes.h"

class KPPixelProjector : public KPRectangleProjector {
 public:
  explicit KPPixelProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPPixelProjector(plat::gpu::ColorWriteMask::All, std::move(context)) {}
  explicit KPPixelProjector(uint32_t writeMask,
                            std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPRectangleProjector("pixel_projector_fragment_shader", writeMask, std::move(context)) {}
};
