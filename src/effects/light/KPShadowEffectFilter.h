#pragma once

// Base of the long and radial shadow passes. Each frame a helper pass
// smears the layer's coverage a short way back towards the object into
// prerenderedShadowImage (texture 1); the main pass then walks `steps`
// samples of that smear over `length` of the image (fractions of the longer
// side) and lays the store's ramp (256 x 1, texture 2, repainted every
// frame) along the shadow: the nearest covered sample, the pixel's distance
// from the object, picks the ramp position. The layer is drawn over its shadow (straight
// alpha), the shadow scaled by the opacity, and the eraser selection
// (texture 3) keeps the layer as it was.
//
// The per-frame values fall back from the pass's dictionary to the store;
// "mustRender" falls back to the store's finalChange. The laws of the
// blocks live here, as numbers, so that tests and shaders share them.

#include <cstdint>
#include <memory>
#include <string_view>

#include "colortools/KPColorToolFilter.h"
#include "core/oZImage.h"

class KPGradient;
class KPImageFilter;

class KPShadowEffectFilter : public KPColorToolFilter {
 public:
  static constexpr float kMainLengthScale = 0.45f;
  static constexpr float kHelperPixelsPerLength = 80;
  static constexpr float kLengthBias = 0.001f;
  static constexpr int32_t kDragSteps = 40;
  static constexpr int kRampWidth = 256;

  ~KPShadowEffectFilter() override;

  bool affectsAlpha() const override { return true; }
  bool needsMask() const override { return true; }
  int selectionTextureIndex() const override { return 3; }
  bool isTypeProjected() const override { return true; }

  // min(L + 0.001, 1) x 0.45 of the image.
  static float mainLength(float length);
  // (L + 0.001) x 80 pixels of the input.
  static float helperLengthPixels(float length);
  // The helper's pixels as a fraction of the input's longer side, at most 1.
  static float helperLength(float lengthPixels, float width, float height);
  // trunc(max(L, 1) x 120 + 40) for a final render, else 40.
  static int32_t steps(float length, bool mustRender);

  // The dictionary's "mustRender", else the store's finalChange.
  bool mustRender() const;
  const std::shared_ptr<KPMetalImage>& prerenderedShadowImage() const { return prerenderedShadowImage_; }
  const oZImage& gradientPixels() const { return gradientPixels_; }

 protected:
  explicit KPShadowEffectFilter(size_t blockLength,
                                std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  // Makes the helper (once, with the pre-rendered image), sets it up for
  // this frame and encodes it from the input, before the main pass.
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  // Paints `gradient` into the ramp, uploads it and binds textures 1 and 2.
  void bindShadowTextures(plat::gpu::RenderCommandEncoder& encoder, const KPFilterProjectorInput& input,
                          const KPGradient* gradient);
  virtual std::shared_ptr<KPImageFilter> makeHelper() const = 0;
  virtual void configureHelper(KPImageFilter& helper) const = 0;
  const std::shared_ptr<KPImageFilter>& helper() const { return helper_; }

 private:
  oZImage gradientPixels_{kRampWidth, 1};
  std::shared_ptr<KPMetalImage> gradientImage_;
  std::shared_ptr<KPMetalImage> prerenderedShadowImage_;
  std::shared_ptr<KPImageFilter> helper_;
};
