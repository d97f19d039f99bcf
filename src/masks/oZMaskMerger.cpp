#include "masks/oZMaskMerger.h"

using plat::gpu::BlendFactor;

oZMaskMerger::oZMaskMerger(std::shared_ptr<KPMetalContext> context) : oZMaskPass(std::move(context)) {
  createPipeline();
}

kppass::PipelineRequest oZMaskMerger::mergingRequest(const char* label, const char* vertex,
                                                     const char* fragment, bool isNegative) {
  kppass::PipelineRequest request{label, vertex, fragment};
  request.writeMask = plat::gpu::ColorWriteMask::Alpha;
  request.blendingEnabled = true;
  request.sourceRGBBlendFactor = BlendFactor::One;
  request.sourceAlphaBlendFactor = isNegative ? BlendFactor::One : BlendFactor::Zero;
  request.destinationRGBBlendFactor = BlendFactor::SourceColor;
  request.destinationAlphaBlendFactor = isNegative ? BlendFactor::One : BlendFactor::SourceColor;
  return request;
}

void oZMaskMerger::createPipeline() {
  buildPipeline(mergingRequest("MaskMerger", "mask_merger_vertex_shader", "mask_merger_fragment_shader",
                               isNegativeMask_));
}

void oZMaskMerger::recreatePipelineIfNeeded(bool isNegative) {
  if (isNegative == isNegativeMask_) return;
  isNegativeMask_ = isNegative;
  createPipeline();
}

void oZMaskMerger::mergeMaskOnTargetIsNegative(const std::shared_ptr<KPMetalImage>& mask,
                                               const std::shared_ptr<KPMetalImage>& target, bool isNegative) {
  recreatePipelineIfNeeded(isNegative);
  Draw draw;
  draw.target = target;
  draw.source = mask;
  draw.uniform = std::array{isNegative ? 1.0f : 0.0f, 0.0f};
  draw.label = "MaskMerger";
  run(draw);
}
