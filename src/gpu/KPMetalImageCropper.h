#pragma once

// Copies a rectangle of one GPU image over the whole of another (linear
// resampling) through a colour write mask, and returns when the GPU has
// finished. One crop in flight at a time; callable from any thread.

#include <array>
#include <memory>

#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;

class KPMetalImageCropper {
 public:
  // writeMask is a colour write mask (8 red, 4 green, 2 blue, 1 alpha).
  explicit KPMetalImageCropper(uint32_t writeMask = plat::gpu::ColorWriteMask::All);

  // cropRect is in source pixels, origin at the top-left.
  void cropImageWithCropRectOnTarget(const std::shared_ptr<KPMetalImage>& source, const plat::Rect& cropRect,
                                     const std::shared_ptr<KPMetalImage>& target);
  // A new image of the rectangle's size (sides truncated, at least 1).
  std::shared_ptr<KPMetalImage> cropImageWithCropRect(const std::shared_ptr<KPMetalImage>& source,
                                                      const plat::Rect& cropRect);
  // Texture coordinates of the rectangle for the quad's top-left, top-right,
  // bottom-left and bottom-right corners.
  static std::array<float, 8> computeTextureCoordinatesOfImageSizeForCropRect(const plat::Size& imageSize,
                                                                              const plat::Rect& cropRect);
  bool hasPipeline() const { return pipelineState_ != nullptr; }

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampleState_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipelineState_;
  std::array<float, 8> textureCoordinates_{};
  // Shared with completion handlers, which may outlive the cropper.
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
};
