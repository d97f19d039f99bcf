/*
 * Mixes two images in a fragment shader and draws the result over a target. The constructor
 * prepares the constant quad buffers, the sampler and one pipeline per blend mode, and a run picks
 * its pipeline by the mode in the blend info. All the blend calls end in the one that takes both a
 * base and a command buffer: those without a buffer wrap it in a run of their own, and those
 * without a base pass the target as the base. The scissor, inversion and clear settings are
 * members read during encoding, so set them before the call; they stay in force afterwards.
 */
#include "gpu/KPImageBlender.h"

#include <fmt/format.h>
#include "gpu/KPMetalImage.h"

#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"

using namespace plat::gpu;

namespace {
// Triangle-strip corners as x, y pairs. Each goes with the same entry of kTextureCoordinates, so
// (-1, -1) samples (0, 1) and v falls as y rises.
constexpr float kFullTarget[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr float kTextureCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};
}  // namespace

KPImageBlender::KPImageBlender(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)), inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)) {
  // Without a device the buffers and pipelines stay null, so hasPipelineForMode() answers false
  // and no run draws.
  if (!context_ || !context_->device()) return;
  const auto& device = context_->device();
  mVertexBuffer_ = device->newBuffer(kFullTarget, sizeof(kFullTarget));
  mTextureBuffer_ = device->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
  mInvertedTextureBuffer_ = device->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
  mSampleState_ = kppass::makeLinearClampSampler(*context_, "IMG_BLRD");
  initPipelines();
}

KPImageBlender::~KPImageBlender() = default;

void KPImageBlender::initPipelines() {
  for (int mode = 0; mode < KPBlendFunctionLibrary::kModeCount; ++mode) {
    std::string error;
    mPipelineState_[size_t(mode)] = kppass::makeRenderPipeline(
        *context_,
        {"IMG_BLRD", "blender_vertex_shader", KPBlendFunctionLibrary::imageBlenderFragmentName(mode),
         PixelFormat::RGBA8Unorm, ColorWriteMask::All},
        error);
    // A failed mode leaves its entry null and the loop goes on, so one bad fragment function costs
    // only that mode.
    if (!mPipelineState_[size_t(mode)]) plat::logError("Error occurred : {}", error);
  }
}

bool KPImageBlender::hasPipelineForMode(int32_t mode) const {
  // The range is tested before the array is indexed, so a negative or too large mode gives false.
  return mode >= 0 && mode < KPBlendFunctionLibrary::kModeCount && mPipelineState_[size_t(mode)] != nullptr;
}

std::string KPImageBlender::pipelineFragmentFunction(int32_t mode) const {
  if (!hasPipelineForMode(mode)) return {};
  return mPipelineState_[size_t(mode)]->descriptor().fragmentFunction->name();
}

// The rectangle applies to later runs until disableScissorRect() is called, and is stored as
// given, without clamping to a target's size.
void KPImageBlender::enableScissorRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  scissorRect_ = {x, y, width, height};
  activateScissorRect_ = true;
}

void KPImageBlender::blendImageOnImageWithInfoOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& blendImage, const std::shared_ptr<KPMetalImage>& baseImage,
    const oZBlendInfo& info, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // A mode outside the table is logged and dropped here, before anything indexes mPipelineState_
  // with it. A mode in range whose pipeline failed to build is caught by the next check instead.
  if (info.blendMode < 0 || info.blendMode >= KPBlendFunctionLibrary::kModeCount) {
    plat::logError("KPImageBlender: no pipeline for blend mode {}", info.blendMode);
    return;
  }
  if (!kppass::pipelineBuilt(hasPipelineForMode(info.blendMode),
                             fmt::format("KPImageBlender (blend mode {})", info.blendMode)))
    return;
  if (!commandBuffer || !blendImage || !blendImage->texture() || !baseImage || !baseImage->texture() ||
      !target || !target->texture())
    return;
  const KPImageBlenderUniforms uniforms{info.alpha, info.blendMode, clearBeforeBlend_ ? 1.0f : 0.0f};

  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target->texture();
  // Load keeps the target's earlier pixels, which matters outside the scissor rectangle, where the
  // draw writes nothing.
  pass.colorAttachment.loadAction = LoadAction::Load;
  pass.colorAttachment.clearColor = {0, 0, 0, 1};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("BlenderCE");
  if (activateScissorRect_)
    encoder->setScissorRect({scissorRect_.x, scissorRect_.y, scissorRect_.width, scissorRect_.height});
  encoder->setRenderPipelineState(mPipelineState_[size_t(info.blendMode)]);
  encoder->setVertexBuffer(mVertexBuffer_, 0, 0);
  encoder->setVertexBuffer(drawInverted_ ? mInvertedTextureBuffer_ : mTextureBuffer_, 0, 1);
  encoder->setFragmentBytes(&uniforms, sizeof(uniforms), 0);
  encoder->setFragmentTexture(blendImage->texture(), 0);
  encoder->setFragmentTexture(baseImage->texture(), 1);
  encoder->setFragmentSamplerState(mSampleState_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4, 1);
  encoder->endEncoding();
}

void KPImageBlender::blendImageOnImageWithInfoOnTarget(const std::shared_ptr<KPMetalImage>& blendImage,
                                                       const std::shared_ptr<KPMetalImage>& baseImage,
                                                       const oZBlendInfo& info,
                                                       const std::shared_ptr<KPMetalImage>& target) {
  if (!context_) return;
  kppass::OwnRun run;
  run.label = "blenderCommandBuff";
  run.inFlight = inFlightSemaphore_;
  // The lambda captures the arguments by reference, so it must run before this call returns. An
  // early exit inside it leaves the buffer without a draw.
  kppass::runOnOwnCommandBuffer(*context_, std::move(run), [&](const std::shared_ptr<CommandBuffer>& buffer) {
    blendImageOnImageWithInfoOnTargetCommandBuffer(blendImage, baseImage, info, target, buffer);
  });
}

void KPImageBlender::blendImageWithInfoOnTarget(const std::shared_ptr<KPMetalImage>& blendImage,
                                                const oZBlendInfo& info,
                                                const std::shared_ptr<KPMetalImage>& target) {
  blendImageOnImageWithInfoOnTarget(blendImage, target, info, target);
}

void KPImageBlender::blendImageWithInfoOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& blendImage, const oZBlendInfo& info,
    const std::shared_ptr<KPMetalImage>& target, const std::shared_ptr<CommandBuffer>& commandBuffer) {
  blendImageOnImageWithInfoOnTargetCommandBuffer(blendImage, target, info, target, commandBuffer);
}
