/*
 * Draws a quad over a whole target with a pipeline built once, in the constructor. run() checks
 * the pipeline and the textures, describes the quad and its bindings, and has it encoded on a
 * command buffer of its own. The semaphore with a count of one is passed along with each run.
 */
#include "masks/oZSelectionQuadPass.h"

#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

// Corners top row first, as the selection passes lay them out.
constexpr kppass::QuadDraw::Quad kCorners{-1, 1, 1, 1, -1, -1, 1, -1};
// Paired by index with kCorners: the top left corner (-1, 1) reads texture coordinate (0, 0).
constexpr kppass::QuadDraw::Quad kTextureCoordinates{0, 0, 1, 0, 0, 1, 1, 1};

}  // namespace

oZSelectionQuadPass::oZSelectionQuadPass(std::shared_ptr<KPMetalContext> context,
                                         const kppass::PipelineRequest& request)
    : context_(std::move(context)),
      inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)),
      label_(request.label),
      fragmentFunction_(request.fragmentFunction) {
  // Without a context or device the pass keeps no pipeline, and hasPipeline() stays false.
  if (!context_ || !context_->device()) return;
  sampler_ = kppass::makeLinearClampSampler(*context_, label_);
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(*context_, request, error);
  if (!pipeline_) plat::logError("Error occurred : {} ({})", error, label_);
}

oZSelectionQuadPass::~oZSelectionQuadPass() = default;

void oZSelectionQuadPass::run(const Draw& draw) {
  if (!context_ || !kppass::pipelineBuilt(pipeline_ != nullptr, label_)) return;
  // The second image may be absent, but one that is given must have a texture, since it is bound
  // below.
  if (!draw.target || !draw.target->texture() || !draw.source || !draw.source->texture() ||
      (draw.second && !draw.second->texture())) {
    plat::logError("{}: run without a target or source texture", label_);
    return;
  }
  kppass::QuadDraw quad;
  quad.label = label_ + "CE";
  quad.pipeline = pipeline_;
  quad.source = draw.source->texture();
  quad.sampler = sampler_;
  quad.positions = kCorners;
  quad.textureCoordinates = kTextureCoordinates;
  // Holds `draw` by reference, so it has to be called before run() returns. bindMore comes after
  // the common bindings.
  quad.setUniforms = [&](plat::gpu::RenderCommandEncoder& encoder) {
    if (draw.uniforms) encoder.setFragmentBytes(draw.uniforms, draw.uniformSize, 0);
    if (draw.second) encoder.setFragmentTexture(draw.second->texture(), 1);
    if (draw.bindMore) draw.bindMore(encoder);
  };
  kppass::runOnOwnCommandBuffer(*context_,
                                {label_ + "CB", inFlightSemaphore_, nullptr, nullptr, draw.waitForCompletion},
                                [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
                                  kppass::encodeQuadDraw(*commandBuffer, draw.target->texture(), quad);
                                });
}
