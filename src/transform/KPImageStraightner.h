#pragma once

// Turns an image by a small angle and enlarges it just enough that the
// turned image covers its whole target, so a straightened photo has no empty
// corners. Also answers the enlargement for an angle and the largest
// upright rectangle of the image's own aspect inside the turned image, which
// the canvas straightening uses without any pixel work.
//
// One pass in flight: a pass waits for the previous one's GPU work, so it
// may be called from a background queue. A pass commits and returns without
// waiting. Without a pipeline a pass is reported and draws nothing.

#include <array>
#include <memory>

#include "core/oZMatrix4x4.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;

class KPImageStraightner {
 public:
  using Quad = std::array<float, 8>;
  static constexpr Quad kCorners{-1, 1, 1, 1, -1, -1, 1, -1};
  static constexpr Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};

  explicit KPImageStraightner(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPImageStraightner();
  KPImageStraightner(const KPImageStraightner&) = delete;
  KPImageStraightner& operator=(const KPImageStraightner&) = delete;

  void straightenImageAtAngleOnTarget(const std::shared_ptr<KPMetalImage>& source, float angle,
                                      const std::shared_ptr<KPMetalImage>& target);
  // A new image of the inscribed rectangle's size, straightened into.
  std::shared_ptr<KPMetalImage> straightenImageAtAngle(const std::shared_ptr<KPMetalImage>& source,
                                                       float angle);
  // Waits until the last pass has finished on the GPU.
  void waitUntilIdle();

  // At least 1; the same for θ, −θ and θ + π.
  static float getScaleForAngleWithInputSize(float angle, plat::Size size);
  static plat::Rect computeInscribedRectAndAngle(plat::Rect rect, float angle);
  static oZMatrix4x4 computeTransformMatrixForAngle(plat::Size imageSize, float angle);
  static void convertToGLMatrixToMat(const std::array<double, 16>& matrix, float* out);
  static oZMatrix4x4::GPUMatrix convertToMetalMatrix(const oZMatrix4x4& matrix) {
    return matrix.convertToMetal();
  }
  bool hasPipeline() const { return pipeline_ != nullptr; }

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::Buffer> vertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> textureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> invertedTextureBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
};
