/*
 * Turns five byte colours and a threshold into the shader's uniform block and runs one quad pass
 * from source to target with it. The channel picks the fragment function once, at construction, so
 * an object marks the same channel for life. The constructor also creates the pass, which is why
 * the other methods use it without a null check.
 */
#include "masks/oZColorDistanceCalc.h"

#include "gpu/KPMetalImage.h"

oZColorDistanceCalc::oZColorDistanceCalc(int channel) {
  initPipelineWithChannel(channel);
}

void oZColorDistanceCalc::initPipelineWithChannel(int channel) {
  kppass::PipelineRequest request{
      "ColorDistanceCalc", "color_dist_calc_vertex_shader",
      channel == 0 ? "color_dist_calc_fragment_shader_red" : "color_dist_calc_fragment_shader_blue"};
  pass_ = std::make_unique<oZSelectionQuadPass>(KPMetalContext::defaultContext(), request);
}

const std::string& oZColorDistanceCalc::fragmentFunction() const {
  return pass_->fragmentFunction();
}

bool oZColorDistanceCalc::hasPipeline() const {
  return pass_->hasPipeline();
}

oZColorDistanceUniforms oZColorDistanceCalc::uniformsFor(const std::array<oZRGBAColor, 5>& seeds,
                                                         float threshold) {
  // Value initialisation also zeroes the padding that is sent to the shader with the rest. Colour
  // bytes are scaled to 0..1, so 51 becomes 0.2.
  oZColorDistanceUniforms uniforms{};
  for (size_t i = 0; i < seeds.size(); ++i)
    for (size_t c = 0; c < 4; ++c) uniforms.seedColors[i][c] = float(seeds[i].color[c]) / 255.0f;
  uniforms.threshold = threshold;
  return uniforms;
}

void oZColorDistanceCalc::measureColorDistanceOfPixelsForSeedColorsAndThresholdOnTarget(
    const std::shared_ptr<KPMetalImage>& source, const std::array<oZRGBAColor, 5>& seeds, float threshold,
    const std::shared_ptr<KPMetalImage>& target) {
  const oZColorDistanceUniforms uniforms = uniformsFor(seeds, threshold);
  oZSelectionQuadPass::Draw draw;
  draw.target = target;
  draw.source = source;
  draw.uniforms = &uniforms;
  draw.uniformSize = sizeof(uniforms);
  // Callers read the target on the CPU right after this returns, so the draw has to be finished by
  // then.
  draw.waitForCompletion = true;
  pass_->run(draw);
}
