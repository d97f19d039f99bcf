#pragma once

// Merges a brush mask into a mask image in one full-target draw: the brush
// mask is added to the image's previous content, or taken away while
// erasing. The previous content is read from a copy, never from the target
// being written. Returns once the GPU has finished.

#include <memory>

#include "masks/oZMaskPass.h"

class KPMaskMerger : public oZMaskPass {
 public:
  explicit KPMaskMerger(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  void mergeMaskIsEraseOnTarget(const std::shared_ptr<KPMetalImage>& mask, bool isErase,
                                const std::shared_ptr<KPMetalImage>& target);

 private:
  std::shared_ptr<KPMetalImage> previous_;
};
