/*
 * Blends a brush mask with a copy of the target and writes the result back, in one blocking draw.
 */
#include "masks/KPMaskMerger.h"

#include "gpu/KPMetalImage.h"

KPMaskMerger::KPMaskMerger(std::shared_ptr<KPMetalContext> context) : oZMaskPass(std::move(context)) {
  buildPipeline({"MergeMask", "merge_mask_vertex_shader", "merge_mask_fragment_shader"});
}

void KPMaskMerger::mergeMaskIsEraseOnTarget(const std::shared_ptr<KPMetalImage>& mask, bool isErase,
                                            const std::shared_ptr<KPMetalImage>& target) {
  if (!target || !target->texture()) return;
  // The copy's image is reused between merges and remade only when the target size changes.
  if (!previous_ || previous_->size() != target->size())
    previous_ = KPMetalImage::createWithSize(target->size());
  previous_->copyImageWaitUntilCompleted(target, false);
  Draw draw;
  draw.target = target;
  draw.source = mask;
  draw.second = previous_;
  draw.uniform = std::array{isErase ? 1.0f : 0.0f, 0.0f};
  // Clearing loses nothing, since the earlier content is read from previous_.
  draw.clearFirst = true;
  draw.waitForCompletion = true;
  draw.label = "MergeMask";
  run(draw);
}
