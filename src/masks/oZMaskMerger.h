#pragma once

// Merges a whole mask target into a layer's alpha: erase multiplies the
// alpha by the mask's, restore adds the mask's complement (saturated). The
// mask is stretched over the target. Commits without waiting; later work on
// the one queue sees the result.
//
// Where the mask is 1 outside a known rectangle, the merge can be limited to
// the target pixels that read the rectangle: outside them a whole merge
// multiplies by exactly 1 (or adds 0), so both give the same bytes.

#include <memory>
#include <optional>

#include "masks/oZMaskPass.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"

class oZMaskMerger : public oZMaskPass {
 public:
  explicit oZMaskMerger(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  // Only `region` of the target is merged when given: regionReading() of a
  // rectangle outside which the mask is 1 gives the whole merge's bytes.
  void mergeMaskOnTargetIsNegative(const std::shared_ptr<KPMetalImage>& mask,
                                   const std::shared_ptr<KPMetalImage>& target, bool isNegative,
                                   std::optional<plat::gpu::Region> region = std::nullopt);
  // The target pixels whose linear samples of a mask stretched over the
  // target reach into `changed` (fractions of the mask): its mask texels
  // grown by one texel, in target pixels, grown by one more pixel.
  static plat::gpu::Region regionReading(const plat::Rect& changed, plat::Size mask, plat::Size target);
  void recreatePipelineIfNeeded(bool isNegative);
  bool isNegativeMask() const { return isNegativeMask_; }

  // The blend request of a merging mode, shared with the projector.
  static kppass::PipelineRequest mergingRequest(const char* label, const char* vertex, const char* fragment,
                                                bool isNegative);

 private:
  void createPipeline();
  bool isNegativeMask_ = false;
};
