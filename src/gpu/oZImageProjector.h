#pragma once

// Lays an image over a rectangle of a target by the image's alpha (see
// KPRectangleProjector): alpha 0 leaves the target unchanged, alpha 1
// replaces it. The tools make theirs with write mask 14 so the target's
// alpha stays.

#include "gpu/KPRectangleProjector.h"
#include "platform/gpu/GpuTypes.h"

class oZImageProjector : public KPRectangleProjector {
 public:
  explicit oZImageProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : oZImageProjector(plat::gpu::ColorWriteMask::All, std::move(context)) {}
  explicit oZImageProjector(uint32_t writeMask,
                            std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPRectangleProjector("image_projector_fragment_shader", writeMask, std::move(context)) {}
};
