/*
 * Changes a layer's alpha by drawing the mask over it and leaving the arithmetic to the blend
 * stage. A merge first makes sure the pipeline matches the erase or restore mode, then hands one
 * draw to the base pass. A caller that knows where the mask differs from 1 can limit the draw with
 * regionReading.
 */
#include "masks/oZMaskMerger.h"

#include <cmath>

#include "gpu/KPKeptRegions.h"

using plat::gpu::BlendFactor;

oZMaskMerger::oZMaskMerger(std::shared_ptr<KPMetalContext> context) : oZMaskPass(std::move(context)) {
  createPipeline();
}

kppass::PipelineRequest oZMaskMerger::mergingRequest(const char* label, const char* vertex,
                                                     const char* fragment, bool isNegative) {
  kppass::PipelineRequest request{label, vertex, fragment};
  // Only alpha is written, so the RGB factors have no effect. Erasing keeps target times mask: 0.8
  // under a mask of 0.5 becomes 0.4. Restoring adds the shader's output to the target.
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
  // Stored before the build, because createPipeline reads the mode from this member.
  isNegativeMask_ = isNegative;
  createPipeline();
}

// With a mask 100 wide, a target 400 wide and a change from 0.25 to 0.75, texels 25 to 75 grow to
// 24 to 76 and cover target pixels 96 to 304. The mask size must not be zero, as it divides the
// target size.
plat::gpu::Region oZMaskMerger::regionReading(const plat::Rect& changed, plat::Size mask, plat::Size target) {
  const double left = std::floor(changed.origin.x * mask.width) - 1;
  const double top = std::floor(changed.origin.y * mask.height) - 1;
  const double right = std::ceil((changed.origin.x + changed.size.width) * mask.width) + 1;
  const double bottom = std::ceil((changed.origin.y + changed.size.height) * mask.height) + 1;
  const double across = target.width / mask.width, down = target.height / mask.height;
  return KPKeptRegions::regionCoveringPixels(
      {left * across, top * down, (right - left) * across, (bottom - top) * down}, target);
}

void oZMaskMerger::mergeMaskOnTargetIsNegative(const std::shared_ptr<KPMetalImage>& mask,
                                               const std::shared_ptr<KPMetalImage>& target, bool isNegative,
                                               std::optional<plat::gpu::Region> region) {
  recreatePipelineIfNeeded(isNegative);
  Draw draw;
  draw.target = target;
  draw.source = mask;
  draw.scissor = region;
  // Only the first float is sent, since uniformCount stays 1.
  draw.uniform = std::array{isNegative ? 1.0f : 0.0f, 0.0f};
  draw.label = "MaskMerger";
  run(draw);
}
