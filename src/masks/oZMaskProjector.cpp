/*
 * Describes one textured quad per call and hands it to the base pass to run. The two mode flags
 * select the pipeline, which is rebuilt only when one of them changes, so it has to be brought up
 * to date before each draw is run.
 */
#include "masks/oZMaskProjector.h"

#include <cmath>

#include "gpu/KPMetalImage.h"
#include "masks/oZMaskMerger.h"

oZMaskProjector::oZMaskProjector(std::shared_ptr<KPMetalContext> context)
    : oZMaskPass(std::move(context), 2) {
  createPipeline();
}

void oZMaskProjector::createPipeline() {
  constexpr const char* kVertex = "mask_projector_vertex_shader";
  constexpr const char* kFragment = "mask_projector_fragment_shader";
  if (isReplace_) {
    // Replacing needs no blending with what is there, only a write mask that leaves colour alone.
    // The merging modes take their request from oZMaskMerger.
    kppass::PipelineRequest request{"MaskProjector", kVertex, kFragment};
    request.writeMask = plat::gpu::ColorWriteMask::Alpha;
    buildPipeline(request);
    return;
  }
  buildPipeline(oZMaskMerger::mergingRequest("MaskProjector", kVertex, kFragment, isNegativeMask_));
}

void oZMaskProjector::recreatePipelineIfNeededIsNegative(bool isReplace, bool isNegative) {
  if (isReplace == isReplace_ && isNegative == isNegativeMask_) return;
  isReplace_ = isReplace;
  isNegativeMask_ = isNegative;
  createPipeline();
}

// The origin must fall on whole pixels and the size must match the mask's. A 100 by 50 mask on a
// 400 by 200 target fits the rectangle at (0.25, 0.5) sized (0.25, 0.25): origin (100, 100), size
// 100 by 50.
bool oZMaskProjector::isTexelAligned(plat::Size mask, plat::Size target, const plat::Rect& rect) {
  const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
  const double x = rect.origin.x * target.width, y = rect.origin.y * target.height;
  return whole(x) && whole(y) && std::abs(rect.size.width * target.width - mask.width) < 1e-6 &&
         std::abs(rect.size.height * target.height - mask.height) < 1e-6;
}

// Maps 0..1 with y down to clip space -1..1 with y up. An origin of 0.25 and a size of 0.5 on both
// axes give left -0.5, right 0.5, top 0.5 and bottom -0.5.
oZMaskPass::Quad oZMaskProjector::convertImageVerticesToProjectionRect(const plat::Rect& rect) {
  const auto left = float(2 * rect.origin.x - 1);
  const auto right = float(2 * (rect.origin.x + rect.size.width) - 1);
  const auto top = float(1 - 2 * rect.origin.y);
  const auto bottom = float(1 - 2 * (rect.origin.y + rect.size.height));
  return {left, top, right, top, left, bottom, right, bottom};
}

void oZMaskProjector::projectMaskOnTargetInsideRectIsNegativeIsReplace(
    const std::shared_ptr<KPMetalImage>& mask, const std::shared_ptr<KPMetalImage>& target,
    const plat::Rect& rect, bool isNegative, bool isReplace) {
  recreatePipelineIfNeededIsNegative(isReplace, isNegative);
  Draw draw;
  draw.target = target;
  draw.source = mask;
  draw.positions = convertImageVerticesToProjectionRect(rect);
  // Same corner order as the positions: top left, top right, bottom left, bottom right. Changing
  // one list alone would flip or twist the mask.
  draw.textureCoordinates = {0, 0, 1, 0, 0, 1, 1, 1};
  const bool oneChannel = mask && mask->pixelFormat() == plat::gpu::PixelFormat::R8Unorm;
  draw.uniform = std::array{(isNegative && !isReplace) ? 1.0f : 0.0f, oneChannel ? 1.0f : 0.0f};
  draw.uniformCount = 2;
  draw.texelAligned = mask && target && isTexelAligned(mask->size(), target->size(), rect);
  draw.label = "MaskProjector";
  run(draw);
}
