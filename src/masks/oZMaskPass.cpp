/*
 * Draws one textured quad on its own command buffer on behalf of a derived mask pass. The
 * constructor prepares the samplers, the derived class must call buildPipeline, and run then
 * checks its inputs and encodes the draw. All runs of one pass share the semaphore that bounds how
 * many are in flight.
 */
#include "masks/oZMaskPass.h"

#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

oZMaskPass::oZMaskPass(std::shared_ptr<KPMetalContext> context, int runsInFlight)
    : context_(std::move(context)), inFlightSemaphore_(std::make_shared<plat::Semaphore>(runsInFlight)) {
  if (!context_ || !context_->device()) return;
  sampler_ = kppass::makeLinearClampSampler(*context_, "MaskPass");
  SamplerDescriptor nearest;
  nearest.minFilter = SamplerFilter::Nearest;
  nearest.magFilter = SamplerFilter::Nearest;
  nearest.label = "MaskPassNearest";
  nearestSampler_ = context_->device()->newSamplerState(nearest);
}

oZMaskPass::~oZMaskPass() = default;

void oZMaskPass::buildPipeline(const kppass::PipelineRequest& request) {
  // The old pipeline goes first, so a failed build leaves none instead of one for the previous
  // mode. Failed builds are counted too.
  pipeline_.reset();
  if (!context_) return;
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(*context_, request, error);
  ++pipelineBuilds_;
  if (!pipeline_) plat::logError("Error occurred : {} ({})", error, request.label);
}

void oZMaskPass::run(const Draw& draw) {
  if (!context_ || !pipeline_) return;
  // The second source is optional, but once given it needs a texture as well.
  if (!draw.target || !draw.target->texture() || !draw.source || !draw.source->texture() ||
      (draw.second && !draw.second->texture())) {
    plat::logError("{}: a mask pass was run without a target or source texture", draw.label);
    return;
  }
  // The lambda captures the draw by reference, so it has to be run before this method returns.
  kppass::runOnOwnCommandBuffer(
      *context_, {draw.label + "CB", inFlightSemaphore_, nullptr, nullptr, draw.waitForCompletion},
      [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
        RenderPassDescriptor pass;
        pass.colorAttachment.texture = draw.target->texture();
        // Loading keeps the target's present contents, which a blending pass such as the merger
        // needs; clearing starts from transparent black.
        pass.colorAttachment.loadAction = draw.clearFirst ? LoadAction::Clear : LoadAction::Load;
        pass.colorAttachment.clearColor = {0, 0, 0, 0};
        auto encoder = commandBuffer->renderCommandEncoder(pass);
        if (!encoder) return;
        encoder->setLabel(draw.label + "CE");
        encoder->setRenderPipelineState(pipeline_);
        encoder->setVertexBytes(draw.positions.data(), sizeof(Quad), 0);
        encoder->setVertexBytes(draw.textureCoordinates.data(), sizeof(Quad), 1);
        // The byte count follows uniformCount, 4 for one float and 8 for two; the array holds no
        // more than two.
        if (draw.uniform)
          encoder->setFragmentBytes(draw.uniform->data(), draw.uniformCount * sizeof(float), 0);
        encoder->setFragmentTexture(draw.source->texture(), 0);
        if (draw.second) encoder->setFragmentTexture(draw.second->texture(), 1);
        encoder->setFragmentSamplerState(draw.texelAligned ? nearestSampler_ : sampler_, 0);
        if (draw.scissor) encoder->setScissorRect(*draw.scissor);
        // Four corners of two floats each make the two triangles of the quad.
        encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
        encoder->endEncoding();
      });
}
