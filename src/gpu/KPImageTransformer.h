#pragma once

// Draws an image onto a target at a placement (scale, offset from the right
// and bottom edges, turn about its centre, clockwise on screen for a positive
// angle as the compositor turns a layer), clearing the target first unless
// told not to. The draw replaces the covered pixels without blending; the
// placement's alpha and blend mode are not applied. Options turn the image's
// luminance into alpha (adjusted by contrast and brightness, optionally
// inverted) or make it opaque. One run in flight; a run commits and returns
// without waiting. Without a pipeline a run encodes nothing.

#include <array>
#include <memory>

#include "core/oZMatrix4x4.h"
#include "document/oZBlendInfo.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;

// The fragment stage's 40 bytes (std430).
struct KPImageTransformerUniforms {
  // Placed size in target pixels, written twice.
  float placedSize[2] = {0, 0};
  float placedSizeAgain[2] = {0, 0};
  int32_t antiAlias = 0;
  int32_t removeAlphaChannel = 0;
  int32_t useLuminanceAsAlpha = 0;
  int32_t invertAlpha = 0;
  // contrast x 10 and brightness - 0.5.
  float contrast = 0;
  float brightness = 0;
};
static_assert(sizeof(KPImageTransformerUniforms) == 40);

class KPImageTransformer {
 public:
  using Quad = std::array<float, 8>;
  static constexpr Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};

  explicit KPImageTransformer(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPImageTransformer();
  KPImageTransformer(const KPImageTransformer&) = delete;
  KPImageTransformer& operator=(const KPImageTransformer&) = delete;

  void transformImageWithInfoOnTarget(const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& info,
                                      const std::shared_ptr<KPMetalImage>& target);

  oZMatrix4x4 computeTransformMatrixOnTargetForBlendInfo(const std::shared_ptr<KPMetalImage>& target,
                                                         const oZBlendInfo& info) const;
  static void convertToGLMatrixToMat(const std::array<double, 16>& matrix, float* out);
  // The fragment uniforms of a run with the current options.
  KPImageTransformerUniforms fragmentUniformsForTarget(plat::Size targetSize, const oZBlendInfo& info) const;
  // No softened edges when the image stays axis-aligned (0, or a right angle).
  static bool isRightAngle(float angle);

  void setClearColorWithRedGreenBlueAlpha(float red, float green, float blue, float alpha) {
    clearColor_ = {red, green, blue, alpha};
  }
  const std::array<float, 4>& clearColor() const { return clearColor_; }
  bool disableAntiAlias() const { return disableAntiAlias_; }
  void setDisableAntiAlias(bool disable) { disableAntiAlias_ = disable; }
  bool removeAlphaChannel() const { return removeAlphaChannel_; }
  void setRemoveAlphaChannel(bool remove) { removeAlphaChannel_ = remove; }
  bool disableClearScreen() const { return disableClearScreen_; }
  void setDisableClearScreen(bool disable) { disableClearScreen_ = disable; }
  bool useLuminanceAsAlpha() const { return useLuminanceAsAlpha_; }
  void setUseLuminanceAsAlpha(bool use) { useLuminanceAsAlpha_ = use; }
  bool invertAlpha() const { return invertAlpha_; }
  void setInvertAlpha(bool invert) { invertAlpha_ = invert; }
  float contrast() const { return contrast_; }
  void setContrast(float contrast) { contrast_ = contrast; }
  float brightness() const { return brightness_; }
  void setBrightness(float brightness) { brightness_ = brightness; }
  bool hasPipeline() const { return pipeline_ != nullptr; }

 private:
  void initPipeline();

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::Buffer> vertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> textureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> fsUniformBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
  oZMatrix4x4::GPUMatrix transform_{};
  std::array<float, 4> clearColor_{1, 1, 1, 0};
  bool disableAntiAlias_ = false;
  bool removeAlphaChannel_ = false;
  bool disableClearScreen_ = false;
  bool useLuminanceAsAlpha_ = false;
  bool invertAlpha_ = false;
  float contrast_ = 0;
  float brightness_ = 0;
};
