#pragma once

// Shared body of the projectors that put an image into a rectangle of a
// target (KPPixelProjector, oZImageProjector, YBImageAlphaProjector): one draw
// on a command buffer of its own, committed and not waited for, one run in
// flight. The fragment stage sees the target's own pixel; the target keeps its
// pixels outside the rectangle; the write mask limits the channels written.
// Without a pipeline a run encodes nothing.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;

class KPRectangleProjector {
 public:
  using Quad = std::array<float, 8>;
  // Source corners: top-left, top-right, bottom-left, bottom-right.
  static constexpr Quad kSourceCorners{0, 0, 1, 0, 0, 1, 1, 1};

  virtual ~KPRectangleProjector();
  KPRectangleProjector(const KPRectangleProjector&) = delete;
  KPRectangleProjector& operator=(const KPRectangleProjector&) = delete;

  // `rect` in fractions of the target, origin top-left.
  void projectImageOnTargetInsideRect(const std::shared_ptr<KPMetalImage>& source,
                                      const std::shared_ptr<KPMetalImage>& target, plat::Rect rect);

  // The rectangle snapped to whole target pixels: origin to the nearest pixel,
  // size rounded up.
  static plat::Rect snapRectToTarget(plat::Rect rect, plat::Size targetSize);
  // Clip-space positions and target fractions of the snapped rectangle.
  static Quad positionsForRect(plat::Rect rect);
  static Quad targetCornersForRect(plat::Rect rect);

  bool hasPipeline() const { return pipeline_ != nullptr; }

 protected:
  KPRectangleProjector(const std::string& fragmentFunction, uint32_t writeMask,
                       std::shared_ptr<KPMetalContext> context);
  // The run with `sources` bound at fragment textures 0, 1, ...; nothing is
  // drawn when one of them has no texture.
  void projectImagesOnTargetInsideRect(const std::vector<std::shared_ptr<KPMetalImage>>& sources,
                                       const std::shared_ptr<KPMetalImage>& target, plat::Rect rect);

 private:
  void encodeRect(const std::vector<std::shared_ptr<KPMetalImage>>& sources,
                  const std::shared_ptr<KPMetalImage>& target, plat::Rect rect,
                  const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::Buffer> vertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> textureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> targetTextureBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
};
