#pragma once

// Glass's pass: the layer cut into cells, each read moved by its texel of a
// noise image; the noise at texture 1, the eraser selection at texture 2.
// The noise is made once per pass from the first input's shape (300 pixels
// on the longer side) by a generator of the pass's own with a fixed seed, so
// every opening draws the same glass; later inputs reuse it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>

#include "colortools/KPColorToolFilter.h"
#include "platform/graphics/Geometry.h"

class oZImage;

struct GlassFSBuffer {
  float frequency;
  float amplitude;
  int32_t glassType;
};
static_assert(sizeof(GlassFSBuffer) == 12);

class KPGlassFilter : public KPColorToolFilter {
 public:
  static constexpr double kNoiseLongSide = 300;
  static constexpr uint32_t kNoiseSeed = 0x9e3779b9u;

  explicit KPGlassFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPGlassFilter() override;

  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  std::string getFragmentShader() const override { return "glass_filter_fragment_shader"; }

  // The noise's size for an input of `inputSize` pixels.
  static plat::Size noiseSizeFor(plat::Size inputSize);
  GlassFSBuffer makeBlock() const;
  // Fills the noise image when it is still empty.
  void createRandomImageFor(const std::shared_ptr<KPMetalImage>& input);
  const std::shared_ptr<oZImage>& randomImage() const { return mRandomImage; }
  const std::shared_ptr<KPMetalImage>& randomTexture() const { return mRandomTexture; }

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPGlassFilter"; }

 private:
  std::shared_ptr<oZImage> mRandomImage;
  std::shared_ptr<KPMetalImage> mRandomTexture;
  std::mt19937 mGenerator{kNoiseSeed};
};
