#pragma once

// Draws a layer's image with its placement into a target through the
// caller's quad (4 clip-space corners, triangle-strip order), cleared to
// transparent first. The own-buffer form keeps one run in flight and commits
// without waiting; the form taking a command buffer only encodes. Without a
// pipeline a run encodes nothing.

#include <array>
#include <memory>

#include "document/oZBlendInfo.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"

class KPLayer;
class KPMetalImage;

class KPLayerProjector {
 public:
  using Quad = std::array<float, 8>;
  static constexpr Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};

  explicit KPLayerProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPLayerProjector(plat::gpu::ColorWriteMask::All, std::move(context)) {}
  explicit KPLayerProjector(uint32_t writeMask,
                            std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPLayerProjector();
  KPLayerProjector(const KPLayerProjector&) = delete;
  KPLayerProjector& operator=(const KPLayerProjector&) = delete;

  void projctImageWithBlendInfoBaseAspectAndVerticesOnTarget(const std::shared_ptr<KPMetalImage>& image,
                                                             const oZBlendInfo& blendInfo, float baseAspect,
                                                             const Quad& vertices,
                                                             const std::shared_ptr<KPMetalImage>& target);
  void projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, float baseAspect,
      const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  // The same with the layer's image; a layer without an image draws nothing.
  void projctLayerWithBlendInfoBaseAspectAndVerticesOnTarget(const std::shared_ptr<KPLayer>& layer,
                                                             const oZBlendInfo& blendInfo, float baseAspect,
                                                             const Quad& vertices,
                                                             const std::shared_ptr<KPMetalImage>& target);
  void projctLayerWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
      const std::shared_ptr<KPLayer>& layer, const oZBlendInfo& blendInfo, float baseAspect,
      const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  bool hasPipeline() const { return pipeline_ != nullptr; }

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::Buffer> vertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> textureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> vsUniformBuffer_;
  std::shared_ptr<plat::gpu::Buffer> fsUniformBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
};
