#pragma once

// Clarity's pass. On the CPU, from a copy of the input no longer than 1024
// pixels a side: which of four luminance bands (64 levels each) every pixel
// falls in, blurred into a map of the bands' local shares, and per band a
// levels stretch learnt from the band's histogram (row 0 of a 256 by 2 curve
// image; row 1 holds a centre weight). That work is redone only when the
// radius changes. Every render then writes vibrance and amount and binds the
// band map at texture 1 and the curve image at 2.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "colortools/KPEraserProgramFilter.h"
#include "core/oZImage.h"
#include "gpu/KPTexelAlignedInput.h"

class KPMTLCopyFilter;

struct ClarityFilterFSUniform {
  float vibrance;
  float amount;
};
static_assert(sizeof(ClarityFilterFSUniform) == 8);
static_assert(offsetof(ClarityFilterFSUniform, amount) == 4);

class KPClarityFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  static constexpr int kAnalysisSide = 1024;
  static constexpr double kBlackClip = 0.006;
  static constexpr double kWhiteClip = 0.003;

  explicit KPClarityFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPClarityFilter() override;

  int selectionTextureIndex() const override { return 3; }
  std::string erasableShader() const override { return "clarity_filter_fragment_shader"; }

  // (2125 R + 7154 G + 465 B) / 10000, 0..248.
  static int computeLuminance(const uint8_t* pixel);
  // The band map's blur in pixels: trunc((r + 0.4) x 100).
  static int blurRadiusFor(float radius);
  // The radius of the dictionary, else of the store.
  float radius() const;

  void markLuminanceRangesOfImage(const oZImage& image);
  void createMultiLevelHistogramsOfImage(const oZImage& image);
  void autoLevelMultiLevelHistograms();
  void levelHistogram(int band);
  void createCurve();
  ClarityFilterFSUniform makeBlock() const;

  const oZImage& histogramImage() const { return histogramImage_; }
  const std::array<std::array<uint64_t, 256>, 4>& histogram() const { return histogram_; }
  const std::array<uint64_t, 4>& numberOfPixels() const { return numberOfPixels_; }
  const std::shared_ptr<KPMetalImage>& blurTarget() const { return mBlurTarget; }
  // How often the band map has been made (a test's counting hook).
  int bandMapBuilds() const { return bandMapBuilds_; }
  void setSampledImage(std::shared_ptr<oZImage> image) { sampledImage_ = std::move(image); }

 protected:
  void preprocess(const std::shared_ptr<KPMetalImage>& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPClarityFilter"; }

 private:
  std::shared_ptr<oZImage> analysisImage(const std::shared_ptr<KPMetalImage>& input);

  oZImage histogramImage_{256, 2};
  std::shared_ptr<KPMetalImage> glHistogramImage_;
  std::array<std::array<uint64_t, 256>, 4> histogram_{};
  std::array<uint64_t, 4> numberOfPixels_{};
  float prevRadius_ = 0;
  std::shared_ptr<KPMetalImage> mBlurSource;
  std::shared_ptr<KPMetalImage> mBlurTarget;
  std::shared_ptr<oZImage> sampledImage_;
  int bandMapBuilds_ = 0;
};
