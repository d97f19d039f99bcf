#pragma once

// Vignette's pass: outside an ellipse centred on the layer, the layer is
// moved towards black (brightness below 0) or white (above 0) and mixed with
// its blur pyramid. The ellipse comes from a hard mask drawn once on the CPU
// (at most 1024 pixels on the long side, the ellipse 0.6 of its half-size)
// and blurred with sigma fade x 100 + 20; the pyramid is four blurs of a copy
// of the first input (at most 2048 on the long side) with radii 1/4 .. 4/4
// of blur x 25, mixed through the blur map. Both blurs are encoded again only
// when their radius moves by more than 0.05. Projected pass; the eraser
// selection at texture 7; the layer's alpha is kept.

#include <array>
#include <cstddef>
#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "effects/blur/KPBlurPyramid.h"

class KPBlurTool;

struct VignetteFSBuffer {
  // (vignetteBrightness - 0.5) x 1.4: below 0 darkens, above brightens.
  float brightness;
  // The inset factor over vignetteRadius: the mask is read at the layer
  // coordinate scaled about the centre by it.
  float ellipseScale;
};
static_assert(sizeof(VignetteFSBuffer) == 8);
static_assert(offsetof(VignetteFSBuffer, ellipseScale) == 4);

class KPVignetteFilter : public KPColorToolFilter {
 public:
  static constexpr int kMaskMaxSide = 1024;
  static constexpr int kBlurInputMaxSide = 2048;
  static constexpr double kRadiusTolerance = KPBlurPyramid::kRadiusTolerance;

  explicit KPVignetteFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPVignetteFilter() override;

  bool isTypeProjected() const override { return true; }
  bool shouldDoubleTapZoom() const override { return false; }
  int selectionTextureIndex() const override { return 7; }
  std::string getFragmentShader() const override { return "vignette_filter_fragment_shader"; }

  VignetteFSBuffer makeBlock() const;
  // Sigma of the ellipse mask's blur and radius of the pyramid, in pixels.
  float fadeSigma() const;
  float pyramidRadius() const;

  const std::shared_ptr<KPMetalImage>& vignetteTexture() const { return mVignetteTexure; }
  const std::shared_ptr<KPMetalImage>& blurredVignetteTexture() const { return mVignetteTexureTarget; }
  const std::shared_ptr<KPMetalImage>& blurInput() const { return mBlurInput; }
  const KPBlurPyramid::Levels& blurTargets() const { return mPyramid.levels(); }
  // How many times the mask and the pyramid were blurred.
  int maskBlurCount() const { return mMaskBlurCount; }
  int pyramidBlurCount() const { return mPyramid.encodeCount(); }

  void createVignetteTextureForImage(const std::shared_ptr<KPMetalImage>& image);
  void initializeParams();
  void blurImageIfRequiredForRadius(const std::shared_ptr<KPMetalImage>& image, float radius,
                                    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPVignetteFilter"; }

 private:
  void blurMaskIfRequired(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  double mEllipseInsetFactor = double(0.6f);
  std::shared_ptr<KPMetalImage> mBlurInput;
  KPBlurPyramid mPyramid;
  std::shared_ptr<KPMetalImage> mBlurMap;
  std::shared_ptr<KPMetalImage> mVignetteTexure;
  std::shared_ptr<KPMetalImage> mVignetteTexureTarget;
  double mLastFadeRadius = 0;
  std::unique_ptr<KPBlurTool> mBlurTool;
  int mMaskBlurCount = 0;
};
