#pragma once

// Electric spark: a noisy glow in the spark colour around the masked subject.
// The mask work runs on a copy of at most kMaxWorkingSide pixels on its
// longer side, taken once: every run blurs it, cuts the blur's alpha at the
// margin's threshold, blurs the cut again and draws the random pattern of
// the seed, all on the run's command buffer ahead of the draw. The margin,
// refinement, seed and colour are read from the store on every run (a seed
// change shows on the next frame without a dictionary); the other values
// from the dictionary, else the store. Texture 1 is the blurred cut mask,
// texture 2 the pattern, texture 3 the eraser selection.

#include <cstdint>
#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "gpu/KPMediaTime.h"
#include "platform/graphics/Color.h"

class KPBlurTool;
class KPMTLCopyFilter;
class KPRandomizeTexture;
class KPThresholdAlphaFilter;

struct SparkFSBuffer {
  float constantHalf;
  float width;
  float spreadFactor;
  float distortion;
  float details;
  float fill;
  uint32_t padding0[2];
  float colour[3];
  uint32_t padding1;
};
static_assert(sizeof(SparkFSBuffer) == 48);

class KPElectricSparkFilter : public KPColorToolFilter {
 public:
  static constexpr int kMaxWorkingSide = 200;
  static constexpr int32_t kPatternTimescale = 800;
  static constexpr float kPatternDecay = 16;

  struct Values {
    float width = 0;
    float spread = 0;
    float distortion = 0;
    float details = 0;
    float fill = 0;
  };

  explicit KPElectricSparkFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPElectricSparkFilter() override;

  bool needsMask() const override { return true; }
  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 3; }
  std::string getFragmentShader() const override { return "electric_spark_filter_fragment_shader"; }

  static plat::Size workingSize(plat::Size inputSize);
  static float blurRadius(plat::Size workingSize, float smoothen);
  static float threshold(float distance);
  static KPMediaTime patternTime(float seed);
  static SparkFSBuffer makeBlock(const Values& values, const plat::graphics::Color& colour);
  Values values() const;

  const std::shared_ptr<KPMetalImage>& blurTarget() const { return mBlurTarget; }
  const std::shared_ptr<KPMetalImage>& randomColorImage() const { return mRandomColorImage; }
  const std::shared_ptr<KPMetalImage>& reshapedImage() const { return mReshapedImage; }

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPElectricSparkFilter"; }

 private:
  void prepare(const std::shared_ptr<KPMetalImage>& input,
               const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  std::unique_ptr<KPBlurTool> mBlurTool;
  std::shared_ptr<KPMetalImage> mReshapedImage;
  std::shared_ptr<KPMetalImage> mBlurSource;
  std::shared_ptr<KPMetalImage> mBlurTarget;
  std::shared_ptr<KPMetalImage> mRandomColorImage;
  std::unique_ptr<KPRandomizeTexture> mRandomizer;
  std::shared_ptr<KPThresholdAlphaFilter> mThresholdFilter;
  std::shared_ptr<KPMTLCopyFilter> copyFilter_;
};
