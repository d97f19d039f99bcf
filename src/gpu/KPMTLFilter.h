#pragma once

// Base of the one-draw full-target passes: a quad drawn with
// "filter_basic_vertex_shader" and a named fragment function, built once.
// An own-buffer run (filterTextureOnTarget) keeps one run in flight: it waits
// for the previous run's command buffer to complete before encoding. A run on
// a caller's command buffer only encodes: it neither waits, signals nor
// commits. Uniforms and the quad are rewritten at every encoding, so encode a
// pass at most once per command buffer. Fragment functions that keep
// unselected channels read the target's current pixel with
// vorandelTargetPixel(), so no second binding of the target is needed.
//
// Make passes with std::make_shared: an own-buffer run keeps its pass alive
// until the completion handler has run.

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/Texture.h"

class KPMetalImage;

class KPMTLFilter : public std::enable_shared_from_this<KPMTLFilter> {
 public:
  using Quad = std::array<float, 8>;
  // Clip-space triangle strip: top-left, top-right, bottom-left, bottom-right.
  static constexpr Quad kQuadPositions{-1, 1, 1, 1, -1, -1, 1, -1};
  // Texture coordinates that put the texture's first row at the top.
  static constexpr Quad kInvertedTextureCoordinates{0, 0, 1, 0, 0, 1, 1, 1};

  KPMTLFilter(const std::string& fragmentShader, const std::string& name,
              std::shared_ptr<KPMetalContext> context);
  virtual ~KPMTLFilter();
  KPMTLFilter(const KPMTLFilter&) = delete;
  KPMTLFilter& operator=(const KPMTLFilter&) = delete;

  void filterImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                           const std::shared_ptr<KPMetalImage>& target);
  void filterImageOnTargetCommandBuffer(const std::shared_ptr<KPMetalImage>& source,
                                        const std::shared_ptr<KPMetalImage>& target,
                                        const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void filterTextureOnTarget(const std::shared_ptr<plat::gpu::Texture>& source,
                             const std::shared_ptr<plat::gpu::Texture>& target);
  void filterTextureOnTargetCommandBuffer(const std::shared_ptr<plat::gpu::Texture>& source,
                                          const std::shared_ptr<plat::gpu::Texture>& target,
                                          const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  bool waitForCompletion() const { return waitForCompletion_; }
  void setWaitForCompletion(bool wait) { waitForCompletion_ = wait; }
  const std::string& name() const { return name_; }
  // Later runs write only these target pixels, each as the whole draw does;
  // nullopt writes the whole target again.
  void setScissor(std::optional<plat::gpu::Region> region) { scissor_ = region; }
  // 0 initialising, 1 ready, 2 after a completed own-buffer run.
  int debugCount() const { return debugCount_->load(); }
  bool hasPipeline() const { return renderPipeline_ != nullptr; }

  // The float4 channel selection of a 4-bit mask (1 red, 2 green, 4 blue, 8 alpha).
  static std::array<float, 4> channelSelection(int channels);

 protected:
  virtual void updateVertices(Quad& vertices);
  virtual void updateUniforms(plat::gpu::RenderCommandEncoder& encoder);

  const std::shared_ptr<KPMetalContext>& metalContext() const { return metalContext_; }

 private:
  void buildPipeline(const std::string& fragmentShader);

  std::shared_ptr<KPMetalContext> metalContext_;
  std::shared_ptr<plat::gpu::RenderPipelineState> renderPipeline_;
  std::shared_ptr<plat::gpu::SamplerState> sampleState_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
  std::shared_ptr<std::atomic<int>> debugCount_ = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> waitForCompletion_ = false;
  std::optional<plat::gpu::Region> scissor_;
  std::string name_;
};
