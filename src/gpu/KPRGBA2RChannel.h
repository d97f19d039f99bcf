#pragma once

// Copies one channel of an RGBA image into a one-channel half-float image,
// optionally inverted, then thresholded: the output is 1 where the value is at
// or above threshold(), 0 below. Encodes only on its caller's command buffer,
// at most once per buffer (its uniforms are rewritten at every render).

#include <array>
#include <cstdint>
#include <memory>

#include "gpu/KPMetalContext.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"

class KPMetalImage;

class KPRGBA2RChannel {
 public:
  KPRGBA2RChannel();

  const std::array<double, 4>& clearColor() const { return clearColor_; }
  void setClearColor(const std::array<double, 4>& color) { clearColor_ = color; }
  bool disableClearScreen() const { return disableClearScreen_; }
  void setDisableClearScreen(bool disable) { disableClearScreen_ = disable; }
  int32_t channel() const { return channel_; }
  void setChannel(int32_t channel) { channel_ = channel; }
  bool invert() const { return invert_; }
  void setInvert(bool invert) { invert_ = invert; }
  float threshold() const { return threshold_; }
  void setThreshold(float threshold) { threshold_ = threshold; }
  bool hasPipeline() const { return pipelineState_ != nullptr; }

  // Without a command buffer nothing is encoded.
  void renderWithRgbaTextureSingleChannelTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& source, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampleState_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipelineState_;
  std::array<double, 4> clearColor_{0, 0, 0, 1};
  bool disableClearScreen_ = true;
  int32_t channel_ = 3;
  bool invert_ = false;
  float threshold_ = 1.0f;
};
