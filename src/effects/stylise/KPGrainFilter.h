#pragma once

// Grain's pass: noise from a fixed random image mixed into the layer. The
// random image has the size of the first input and is made once per filter
// from the filter's own generator, seeded with kSeed, so every run of the
// program draws the same grain for the same size: row by row, red and green
// the low bytes of two draws, blue and alpha 255. A later input of another
// size reuses it. Non-projected pass; eraser selection at texture 2.

#include <cstdint>
#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "core/oZImage.h"

struct GrainFilterFSUniform {
  // Noise texels per layer pixel; always 1.
  float grainScale;
  // Half the strength.
  float amplitude;
};
static_assert(sizeof(GrainFilterFSUniform) == 8);

class KPGrainFilter : public KPColorToolFilter {
 public:
  static constexpr uint32_t kSeed = 1978;
  static constexpr const char* kParamKey = "graintStrength";

  explicit KPGrainFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  int selectionTextureIndex() const override { return 2; }
  std::string getFragmentShader() const override { return "grain_filter_fragment_shader"; }

  // The dictionary's strength, else the store's.
  float strength() const;
  GrainFilterFSUniform makeBlock() const;
  static oZImage makeRandomImage(int width, int height);
  const std::shared_ptr<KPMetalImage>& randomTexture() const { return mRandomTexture; }

 protected:
  void preprocess(const std::shared_ptr<KPMetalImage>& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPGrainFilter"; }

 private:
  std::shared_ptr<KPMetalImage> mRandomTexture;
};
