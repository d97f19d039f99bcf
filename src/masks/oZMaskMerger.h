#pragma once

// Merges a whole mask target into a layer's alpha: erase multiplies the
// alpha by the mask's, restore adds the mask's complement (saturated). The
// mask is stretched over the target. Commits without waiting; later work on
// the one queue sees the result.

#include <memory>

#include "masks/oZMaskPass.h"

class oZMaskMerger : public oZMaskPass {
 public:
  explicit oZMaskMerger(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  void mergeMaskOnTargetIsNegative(const std::shared_ptr<KPMetalImage>& mask,
                                   const std::shared_ptr<KPMetalImage>& target, bool isNegative);
  void recreatePipelineIfNeeded(bool isNegative);
  bool isNegativeMask() const { return isNegativeMask_; }

  // The blend request of a merging mode, shared with the projector.
  static kppass::PipelineRequest mergingRequest(const char* label, const char* vertex, const char* fragment,
                                                bool isNegative);

 private:
  void createPipeline();
  bool isNegativeMask_ = false;
};
