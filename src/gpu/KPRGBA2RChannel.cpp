/*
 * Turns the chosen channel of a source image into a single-channel mask with one quad draw. The
 * constructor builds the sampler and pipeline once; each render then packs the settings as they
 * stand into a small uniform block and encodes one pass. It ends its encoder but leaves committing
 * the command buffer to the caller. If the pipeline could not be built, the error is logged once
 * here and later renders return before encoding.
 */
#include "gpu/KPRGBA2RChannel.h"

#include <algorithm>

#include "gpu/KPMTLFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

namespace {
// The shader reads these bytes by position, so field order and sizes must match its own
// declaration.
struct FragmentUniforms {
  int32_t copyChannel;
  float invert;
  float threshold;
};
static_assert(sizeof(FragmentUniforms) == 12);
}  // namespace

KPRGBA2RChannel::KPRGBA2RChannel() : context_(KPMetalContext::defaultContext()) {
  sampleState_ = kppass::makeLinearClampSampler(*context_, "RGBA2R");
  std::string error;
  pipelineState_ = kppass::makeRenderPipeline(
      *context_, {"RGBA2R", "rgba2r_vertex_shader", "rgba2r_fragment_shader", PixelFormat::R16Float}, error);
  if (!pipelineState_) plat::logError("KPRGBA2RChannel: {}", error);
}

void KPRGBA2RChannel::renderWithRgbaTextureSingleChannelTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& source, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!kppass::pipelineBuilt(pipelineState_ != nullptr, "KPRGBA2RChannel")) return;
  if (!commandBuffer || !source || !source->texture() || !target || !target->texture()) return;
  const auto& output = target->texture();
  // Both sides are cast first, since integer division would turn 1920 by 1080 into 1 instead of
  // about 1.78.
  const float aspect = float(output->width()) / float(output->height());
  // The setter takes any integer, so the index is limited here: channel 7 reads channel 3, and -1
  // reads channel 0.
  const FragmentUniforms uniforms{std::clamp(channel_, 0, 3), invert_ ? 1.0f : 0.0f, threshold_};

  RenderPassDescriptor pass;
  pass.colorAttachment.texture = output;
  // The clear colour takes effect only with Clear; by default the target's old contents are
  // loaded.
  pass.colorAttachment.loadAction = disableClearScreen_ ? LoadAction::Load : LoadAction::Clear;
  pass.colorAttachment.clearColor = {clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("RGBA2R");
  encoder->setRenderPipelineState(pipelineState_);
  encoder->setVertexBytes(KPMTLFilter::kQuadPositions.data(), sizeof(KPMTLFilter::kQuadPositions), 0);
  encoder->setVertexBytes(KPMTLFilter::kInvertedTextureCoordinates.data(),
                          sizeof(KPMTLFilter::kInvertedTextureCoordinates), 1);
  encoder->setVertexBytes(&aspect, sizeof(aspect), 2);
  encoder->setFragmentBytes(&uniforms, sizeof(uniforms), 0);
  encoder->setFragmentTexture(source->texture(), 0);
  encoder->setFragmentSamplerState(sampleState_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}
