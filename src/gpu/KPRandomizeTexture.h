#pragma once

// Fills an RGBA8 image with a pseudo-random pattern that depends only on the
// pixel position, the time and the decay duration, so equal inputs give equal
// images. Encodes only on its caller's command buffer, at most once per buffer.

#include <array>
#include <memory>

#include "gpu/KPMediaTime.h"
#include "gpu/KPMetalContext.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"

class KPMetalImage;

class KPRandomizeTexture {
 public:
  KPRandomizeTexture();

  const std::array<double, 4>& clearColor() const { return clearColor_; }
  void setClearColor(const std::array<double, 4>& color) { clearColor_ = color; }
  bool disableClearScreen() const { return disableClearScreen_; }
  void setDisableClearScreen(bool disable) { disableClearScreen_ = disable; }
  // In frames at 60 per second, like the time the shader receives.
  float decayDuration() const { return decayDuration_; }
  void setDecayDuration(float duration) { decayDuration_ = duration; }
  bool hasPipeline() const { return pipelineState_ != nullptr; }

  // Without a command buffer nothing is encoded.
  void renderOnTargetAtTimeCommandBuffer(const std::shared_ptr<KPMetalImage>& target, KPMediaTime time,
                                         const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampleState_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipelineState_;
  std::array<double, 4> clearColor_{0, 0, 0, 1};
  bool disableClearScreen_ = true;
  float decayDuration_ = 60.0f;
};
