/*
 * Builds one quad pass that writes alpha only; each call packs the seed colour and threshold into
 * the fragment block and hands the pass the image, the mask and the target.
 */
#include "masks/oZMaskTransferFeather.h"

#include "gpu/KPMetalImage.h"

oZMaskTransferFeather::oZMaskTransferFeather() {
  kppass::PipelineRequest request{"MaskTransferFeather", "mask_transfer_feather_vertex_shader",
                                  "mask_transfer_feather_fragment_shader"};
  request.writeMask = plat::gpu::ColorWriteMask::Alpha;
  pass_ = std::make_unique<oZSelectionQuadPass>(KPMetalContext::defaultContext(), request);
}

void oZMaskTransferFeather::transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(
    const std::shared_ptr<KPMetalImage>& mask, const std::shared_ptr<KPMetalImage>& image,
    oZRGBAColor seedColor, float threshold, int, const std::shared_ptr<KPMetalImage>& target) {
  oZMaskTransferFeatherUniforms uniforms{};
  // All four bytes are scaled, alpha included: 255 becomes 1.0 and 51 becomes 0.2.
  for (size_t c = 0; c < 4; ++c) uniforms.seedColor[c] = float(seedColor.color[c]) / 255.0f;
  uniforms.threshold = threshold;
  oZSelectionQuadPass::Draw draw;
  draw.target = target;
  draw.source = image;
  draw.second = mask;
  draw.uniforms = &uniforms;
  draw.uniformSize = sizeof(uniforms);
  pass_->run(draw);
}
