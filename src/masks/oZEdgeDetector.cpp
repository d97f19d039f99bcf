/*
 * Runs one quad pass over the source, handing the shaping power to the fragment stage and the size
 * of a texel to the vertex stage.
 */
#include "masks/oZEdgeDetector.h"

#include <array>

#include "gpu/KPMetalImage.h"
#include "masks/oZSelectionQuadPass.h"
#include "platform/gpu/RenderCommandEncoder.h"

oZEdgeDetector::oZEdgeDetector()
    : pass_(std::make_unique<oZSelectionQuadPass>(
          KPMetalContext::defaultContext(),
          kppass::PipelineRequest{"EdgeDetector", "edge_detector_vertex_shader",
                                  "edge_detector_fragment_shader"})) {}

// Defined here because the header only forward-declares oZSelectionQuadPass, and unique_ptr needs
// the complete type to delete it.
oZEdgeDetector::~oZEdgeDetector() = default;

void oZEdgeDetector::detectEdgesOfImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                                const std::shared_ptr<KPMetalImage>& target) {
  if (!source) return;
  const plat::Size size = source->size();
  // The step to a neighbour in normalised coordinates: 200 × 100 gives 0.005 and 0.01. An empty
  // side gives 0 rather than a division by zero.
  const std::array<float, 2> texel{size.width > 0 ? float(1 / size.width) : 0,
                                   size.height > 0 ? float(1 / size.height) : 0};
  const float shaping = kShaping;
  oZSelectionQuadPass::Draw draw;
  draw.target = target;
  draw.source = source;
  // The draw only points at `shaping`, and its callback refers to `texel`; both are locals, so
  // run() must be done with them when it returns.
  draw.uniforms = &shaping;
  draw.uniformSize = sizeof(shaping);
  draw.bindMore = [&](plat::gpu::RenderCommandEncoder& encoder) {
    encoder.setVertexBytes(texel.data(), sizeof(texel), 2);
  };
  pass_->run(draw);
}
