#pragma once

// Draws the backdrop that shows through transparent areas into a target
// through the caller's quad (cleared to transparent first): a checkerboard,
// or, while only the current layer is viewed, the backdrop of a view mode
// (0 checkerboard, 1 red, 2 green, 3 blue, 4 the blurred picture, 5 black and
// white) with an image composited over it. The own-buffer forms keep one run
// in flight and commit without waiting; the forms taking a command buffer
// only encode. Without a pipeline a run encodes nothing.

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;

// The fragment stage's 28 bytes (std430, every member a lone float).
struct KPCheckboardUniforms {
  // Strength of the backdrop texture over white.
  float backdropStrength = 0.4f;
  // 0 draws the checkerboard, 1 the backdrop texture.
  float useBackdropTexture = 0;
  // 1 shows the image's alpha in black and white.
  float blackAndWhite = 0;
  // The target's centre in height units.
  float centreX = 0.5f;
  float centreY = 0.5f;
  float squaresAcross = 0;
  float squaresDown = 0;
};
static_assert(sizeof(KPCheckboardUniforms) == 28);

class KPCheckboardProjector {
 public:
  using Quad = std::array<float, 8>;
  static constexpr Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};
  static constexpr int kMaskColorSide = 8;
  static constexpr int kSquaresPer1024Pixels = 12;
  static constexpr const char* kBlurBackgroundResource = "blurBackground.jpg";

  explicit KPCheckboardProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPCheckboardProjector();
  KPCheckboardProjector(const KPCheckboardProjector&) = delete;
  KPCheckboardProjector& operator=(const KPCheckboardProjector&) = delete;

  void projectCheckboardOnWithVertices(const std::shared_ptr<KPMetalImage>& target, const Quad& vertices);
  void projectCheckboardOnWithVerticesCommandBuffer(
      const std::shared_ptr<KPMetalImage>& target, const Quad& vertices,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // The mask image is not read.
  void projectImageMaskViewModeVerticesOnTarget(const std::shared_ptr<KPMetalImage>& image,
                                                const std::shared_ptr<KPMetalImage>& mask, int viewMode,
                                                const Quad& vertices,
                                                const std::shared_ptr<KPMetalImage>& target);
  void projectImageMaskViewModeVerticesOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& mask, int viewMode,
      const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  // Makes the four backdrop images when they do not exist yet.
  void initMaskColors();

  // The uniforms for a target; `viewMode` empty for the plain checkerboard.
  // Unknown view modes draw as mode 0.
  static KPCheckboardUniforms uniformsForTarget(plat::Size targetSize, std::optional<int> viewMode,
                                                float sizeMultiplier);

  float sizeMultiplier() const { return sizeMultiplier_; }
  void setSizeMultiplier(float multiplier) { sizeMultiplier_ = multiplier; }
  bool hasPipeline() const { return pipeline_ != nullptr; }
  const std::shared_ptr<KPMetalImage>& maskColorRed() const { return maskColorRed_; }
  const std::shared_ptr<KPMetalImage>& maskColorGreen() const { return maskColorGreen_; }
  const std::shared_ptr<KPMetalImage>& maskColorBlue() const { return maskColorBlue_; }
  const std::shared_ptr<KPMetalImage>& maskColorBlur() const { return maskColorBlur_; }
  // The image bound as the backdrop (fragment texture 2) in a view mode.
  const std::shared_ptr<KPMetalImage>& backdropForViewMode(int viewMode) const;

 private:
  struct Draw {
    std::shared_ptr<KPMetalImage> image;
    std::shared_ptr<KPMetalImage> backdrop;
    KPCheckboardUniforms uniforms;
    const char* encoderLabel = nullptr;
  };
  void encode(const Draw& draw, const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
              const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void runOnOwnBuffer(const std::function<void(const std::shared_ptr<plat::gpu::CommandBuffer>&)>& encode);
  std::shared_ptr<KPMetalImage> loadBlurBackground() const;

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::Buffer> vertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> textureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> fsUniformBuffer_;
  std::shared_ptr<KPMetalImage> maskColorRed_;
  std::shared_ptr<KPMetalImage> maskColorGreen_;
  std::shared_ptr<KPMetalImage> maskColorBlue_;
  std::shared_ptr<KPMetalImage> maskColorBlur_;
  float sizeMultiplier_ = 0;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
};
