#pragma once

// Mask outline: a coloured outline, optionally glowing, along the edge of the
// layer's mask. On its first run the pass copies the input into a blur source
// of at most kMaxBlurSide pixels on its longer side and cuts its alpha at
// kThreshold in place (both on command buffers of their own, committed ahead
// of the run's); the source is then blurred on the run's command buffer
// whenever the thickness changes or the glow crosses kGlowLimit. Values come
// from the store only; the view's dictionaries only ask for renders.
// Texture 1 is the blurred source, texture 2 the eraser selection.

#include <cstdint>
#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "platform/graphics/Color.h"

class KPBlurTool;
class KPMTLCopyFilter;
class KPThresholdAlphaFilter;

struct OutlineFSBuffer {
  float colour[3];
  uint32_t padding0;
  // -1 without glow.
  float glow;
  // 0, 1 or 2, growing with the blur source's size.
  int32_t blurSourceScale;
  uint32_t padding1[2];
};
static_assert(sizeof(OutlineFSBuffer) == 32);

class KPOutlineFilter : public KPColorToolFilter {
 public:
  static constexpr int kMaxBlurSide = 2048;
  static constexpr float kThreshold = 0.4f;
  static constexpr float kGlowLimit = 0.1f;

  explicit KPOutlineFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPOutlineFilter() override;

  bool needsMask() const override { return true; }
  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  bool showWaitCursor() const override { return true; }
  std::string getFragmentShader() const override { return "outline_filter_fragment_shader"; }

  static plat::Size blurSourceSize(plat::Size inputSize);
  static float blurRadius(plat::Size blurSourceSize, float thickness, float glow);
  static OutlineFSBuffer makeBlock(const plat::graphics::Color& colour, float glow,
                                   plat::Size blurSourceSize);

  const std::shared_ptr<KPMetalImage>& blurSource() const { return mBlurSource; }
  const std::shared_ptr<KPMetalImage>& blurredImage() const { return mBlurredImage; }
  // Blurs encoded so far, and the radius of the last.
  int blurCount() const { return blurCount_; }
  float lastBlurRadius() const { return lastBlurRadius_; }

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPOutlineFilter"; }

 private:
  void prepareBlurSource(const std::shared_ptr<KPMetalImage>& input);

  std::shared_ptr<KPMetalImage> mBlurSource;
  std::shared_ptr<KPMetalImage> mBlurredImage;
  std::unique_ptr<KPBlurTool> mBlurTool;
  float mLastSize = 0;
  float mLastGlow = 0;
  int blurCount_ = 0;
  float lastBlurRadius_ = 0;
};
