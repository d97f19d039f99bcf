/*
 * Runs an alpha-only quad pass whose fragment function is chosen once, at construction, by
 * processor speed; each call fills a fresh uniform block.
 */
#include "masks/oZMaskTransferStep.h"

#include "core/oZCommon.h"
#include "gpu/KPMetalImage.h"

oZMaskTransferStep::oZMaskTransferStep() {
  kppass::PipelineRequest request{
      "MaskTransferStep", "mask_transfer_vertex_shader",
      oZCommon::isSlowProcessor() ? "mask_transfer_fragment_shader_basic" : "mask_transfer_fragment_shader"};
  request.writeMask = plat::gpu::ColorWriteMask::Alpha;
  pass_ = std::make_unique<oZSelectionQuadPass>(KPMetalContext::defaultContext(), request);
}

void oZMaskTransferStep::transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(
    const std::shared_ptr<KPMetalImage>& mask, const std::shared_ptr<KPMetalImage>& image,
    oZRGBAColor seedColor, float threshold, int, const std::shared_ptr<KPMetalImage>& target) {
  // The target's size is read here, before the pass makes its own check for a missing target.
  if (!target) return;
  const plat::Size size = target->size();
  oZMaskTransferStepUniforms uniforms{};
  for (size_t c = 0; c < 3; ++c) uniforms.seedColor[c] = float(seedColor.color[c]) / 255.0f;
  uniforms.seedColor[3] = 1;
  uniforms.threshold = threshold;
  // One texel in texture coordinates: a target 2000 wide gives 0.0005. A zero side gives 0 instead
  // of a division by zero.
  uniforms.texelSize[0] = size.width > 0 ? float(1 / size.width) : 0;
  uniforms.texelSize[1] = size.height > 0 ? float(1 / size.height) : 0;
  oZSelectionQuadPass::Draw draw;
  draw.target = target;
  draw.source = image;
  draw.second = mask;
  draw.uniforms = &uniforms;
  draw.uniformSize = sizeof(uniforms);
  pass_->run(draw);
}
