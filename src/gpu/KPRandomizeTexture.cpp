/*
 * Draws a quad whose fragment shader computes a time-dependent pattern, with no input texture
 * bound. The constructor prepares the sampler and pipeline; a render converts the media time to
 * frames, adds the decay duration and target size, and encodes one pass on the caller's command
 * buffer. Ending the encoder is done here, committing is not.
 */
#include "gpu/KPRandomizeTexture.h"

#include "gpu/KPMTLFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

namespace {
struct FragmentUniforms {
  float time;
  float timeSliceSize;
  float size[2];
};
// Two floats ahead of size put it at byte 8, which also suits the 8-byte alignment of a two-float
// vector.
static_assert(sizeof(FragmentUniforms) == 16);

constexpr double kFramesPerSecond = 60.0;
}  // namespace

KPRandomizeTexture::KPRandomizeTexture() : context_(KPMetalContext::defaultContext()) {
  sampleState_ = kppass::makeLinearClampSampler(*context_, "RandomizeTexture");
  std::string error;
  pipelineState_ = kppass::makeRenderPipeline(
      *context_, {"RandomizeTexture", "randomize_texture_vertex_shader", "randomize_texture_fragment_shader"},
      error);
  if (!pipelineState_) plat::logError("KPRandomizeTexture: {}", error);
}

void KPRandomizeTexture::renderOnTargetAtTimeCommandBuffer(
    const std::shared_ptr<KPMetalImage>& target, KPMediaTime time,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!kppass::pipelineBuilt(pipelineState_ != nullptr, "KPRandomizeTexture")) return;
  if (!commandBuffer || !target || !target->texture()) return;
  const auto& output = target->texture();
  const float aspect = float(output->width()) / float(output->height());
  // Time goes over in frames, the unit of decayDuration_: 2.5 seconds becomes 150, and the default
  // duration of 60 lasts one second. As a float it stops telling single frames apart above
  // 16777216, roughly 77 hours.
  const FragmentUniforms uniforms{float(time.seconds() * kFramesPerSecond),
                                  decayDuration_,
                                  {float(output->width()), float(output->height())}};

  RenderPassDescriptor pass;
  pass.colorAttachment.texture = output;
  // Clear wipes the whole attachment before the draw, while Load, the default, starts from the
  // pixels already there.
  pass.colorAttachment.loadAction = disableClearScreen_ ? LoadAction::Load : LoadAction::Clear;
  pass.colorAttachment.clearColor = {clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("RandomizeTexture");
  encoder->setRenderPipelineState(pipelineState_);
  encoder->setVertexBytes(KPMTLFilter::kQuadPositions.data(), sizeof(KPMTLFilter::kQuadPositions), 0);
  encoder->setVertexBytes(KPMTLFilter::kInvertedTextureCoordinates.data(),
                          sizeof(KPMTLFilter::kInvertedTextureCoordinates), 1);
  encoder->setVertexBytes(&aspect, sizeof(aspect), 2);
  encoder->setFragmentBytes(&uniforms, sizeof(uniforms), 0);
  encoder->setFragmentSamplerState(sampleState_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}
