#pragma once

// "Glitch": sixteen presets of a damaged picture over the layer. Index 0
// (SD01) recolours random bands, 1 to 6 (CS01..CS06) pull the colour
// channels apart along random row bands, 7 to 15 (VSH01..VSH09) displace
// rows by two distortion profiles, shake and slide the channels and lay an
// overlay picture on top. Non-projected pass; the eraser selection at
// texture 4.
//
// Textures: 1 the input blurred with radius 20 (made once per filter),
// 2 the VSH overlay, 3 the 1 × 1024 shift texture (KPGlitchShiftImage);
// samplers 1 clamp-to-zero and 2 repeat. The shift texture is rebuilt only
// when its key changes (index and distort for the band presets, the preset
// record for VSH); its random bytes come from the filter's own generator,
// seeded from the clock unless a caller seeds it.
//
// Pictures come from resources/glitch: "textureVSH<n>.jpg" overlays and
// "GlitchType<n>.png" profiles. A missing overlay draws none, a missing
// profile is flat; both are logged.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colortools/KPColorToolFilter.h"
#include "effects/stylise/KPGlitchShiftImage.h"
#include "effects/stylise/KPGlitchVSHParams.h"

class oZImage;

struct GlitchFSBuffer {
  float shiftR[2];
  float shiftG[2];
  float shiftB[2];
  float shiftPad[2];
  float amount;
  float channelShake;
  float colorShiftX;
  float padding0;
  float vShift[3];
  float padding1;
  float textureOpacity;
  int32_t overlayBlend;
  float padding2[2];
};
static_assert(sizeof(GlitchFSBuffer) == 80);

struct KPGlitchValues {
  float distort = 0;
  float colorX = 0;
  float colorY = 0;
  int index = 0;
};

class KPGlitchFilter : public KPColorToolFilter {
 public:
  static constexpr int kPresetCount = 16;
  static constexpr int kFirstShake = 1;
  static constexpr int kFirstVSH = 7;
  static constexpr float kBlurRadius = 20;
  static constexpr const char* kResourceFolder = "glitch";

  explicit KPGlitchFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPGlitchFilter() override;

  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 4; }
  std::string getFragmentShader() const override;
  static std::string fragmentShaderForIndex(int index);
  static bool isShakeIndex(int index) { return index >= kFirstShake && index < kFirstVSH; }

  void seed(uint32_t value) { generator_.seed(value); }
  // The dictionary's values, each missing one from the store.
  KPGlitchValues values() const;
  // Writes the three offsets and the pad of shake pattern 0..5; any other
  // pattern leaves the block alone.
  static void fillColorShifts(int pattern, float colorX, float colorY, GlitchFSBuffer& block);
  // The block for `values` with the given preset (null outside VSH) and
  // whether its overlay exists.
  static GlitchFSBuffer makeBlock(const KPGlitchValues& values, const KPGlitchVSHParams* preset,
                                  bool hasOverlay);

  static std::vector<float> loadDistortion(const std::string& name);
  static std::shared_ptr<KPMetalImage> loadTexture(const std::string& name);

  const std::array<KPGlitchVSHParams, 9>& vshPresets() const { return mVSHPresets; }
  const std::shared_ptr<oZImage>& shiftImagePixels() const { return mShiftImagePixels; }
  const std::shared_ptr<KPMetalImage>& shiftAmountImage() const { return mShiftAmountImage; }
  const std::shared_ptr<KPMetalImage>& blurredImage() const { return mBlurredImage; }
  const std::shared_ptr<KPMetalImage>& overlayTexture() const { return mOverlayTexture; }

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPGlitchFilter"; }

 private:
  void createShiftImageForIndex(int index, float shift);
  void createShiftImageWithParams(const KPGlitchVSHParams& preset);
  void uploadShiftImage(oZImage image);

  std::array<KPGlitchVSHParams, 9> mVSHPresets;
  KPGlitchShiftImage::Generator generator_;
  std::shared_ptr<plat::gpu::SamplerState> mSampleStateRepeat;
  std::shared_ptr<plat::gpu::SamplerState> mSampleStateZero;
  std::unique_ptr<KPBlurTool> mBlurTool;
  std::shared_ptr<KPMetalImage> mBlurredImage;
  std::shared_ptr<KPMetalImage> mOverlayTexture;
  std::shared_ptr<oZImage> mShiftImagePixels;
  std::shared_ptr<KPMetalImage> mShiftAmountImage;
  int lastIndex = -1;
  float lastShift = 0;
  const KPGlitchVSHParams* lastParam = nullptr;
};
