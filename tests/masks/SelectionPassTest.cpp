// The colour-distance marking, the two transfers of a working selection
// into the full-resolution mask target and the smart brush's edge map.

#include <gtest/gtest.h>

#include <cmath>

#include "gpu/KPMetalImage.h"
#include "masks/MaskTestImages.h"
#include "masks/oZColorDistanceCalc.h"
#include "masks/oZEdgeDetector.h"
#include "masks/oZMaskTransferFeather.h"
#include "masks/oZMaskTransferStep.h"
#include "platform/gpu/Texture.h"
#include "support/EditorStateTest.h"

namespace {

using namespace masktest;

using SelectionPassTest = EditorStateTest;

std::array<oZRGBAColor, 5> allSeeds(oZRGBAColor seed) {
  return {seed, seed, seed, seed, seed};
}

std::vector<uint8_t> channelOf(const std::shared_ptr<KPMetalImage>& image, size_t channel) {
  finishGpuWork();
  const auto rgba = image->texture()->readAll();
  std::vector<uint8_t> values(rgba.size() / 4);
  for (size_t i = 0; i < values.size(); ++i) values[i] = rgba[i * 4 + channel];
  return values;
}

TEST_F(SelectionPassTest, ColourDistanceMarksColoursWithinTheThresholdInItsChannel) {
  // Columns step away from the seed colour (100, 100, 100) in red, 10 apart.
  const auto source = makeImage(8, 2, [](int x, int) { return Rgba{uint8_t(100 + 10 * x), 100, 100, 255}; });
  const oZRGBAColor seed{{100, 100, 100, 255}};
  const float threshold = 35.0f / 255;  // columns 0..3 lie within
  for (const int channel : {0, 2}) {
    oZColorDistanceCalc pass(channel);
    ASSERT_TRUE(pass.hasPipeline());
    const auto target = KPMetalImage::createWithSize({8, 2});
    target->fillWithColorRedGreenBlueAlphaChannels(0.5, 0.5, 0.5, 0, 15);
    pass.measureColorDistanceOfPixelsForSeedColorsAndThresholdOnTarget(source, allSeeds(seed), threshold,
                                                                       target);
    const auto marked = channelOf(target, channel == 0 ? 0 : 2);
    const auto other = channelOf(target, channel == 0 ? 2 : 0);
    const auto alpha = channelOf(target, 3);
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(marked[size_t(x)], x <= 3 ? 255 : 0) << "channel " << channel << ", column " << x;
      EXPECT_EQ(other[size_t(x)], 0);
      EXPECT_EQ(alpha[size_t(x)], 255);
    }
  }
  EXPECT_EQ(oZColorDistanceCalc().fragmentFunction(), "color_dist_calc_fragment_shader_blue");
  EXPECT_EQ(oZColorDistanceCalc(0).fragmentFunction(), "color_dist_calc_fragment_shader_red");
}

TEST_F(SelectionPassTest, AnyOfTheFiveSeedsMarksAPixel) {
  const auto source = makeImage(3, 1, [](int x, int) {
    return x == 0 ? Rgba{255, 0, 0, 255} : x == 1 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255};
  });
  std::array<oZRGBAColor, 5> seeds = allSeeds({{255, 0, 0, 255}});
  seeds[4] = {{0, 0, 255, 255}};
  oZColorDistanceCalc pass(0);
  const auto target = KPMetalImage::createWithSize({3, 1});
  pass.measureColorDistanceOfPixelsForSeedColorsAndThresholdOnTarget(source, seeds, 0.1f, target);
  EXPECT_EQ(channelOf(target, 0), (std::vector<uint8_t>{255, 0, 255}));
}

// The smart brush's edge map: the Sobel magnitude of the luminance, a full
// step of 1 giving 1, raised to the power 0.7; on the two pixels either side
// of a step and nowhere else. Only inner pixels are checked: the border's
// neighbours are the sampler's to choose.
TEST_F(SelectionPassTest, TheSmartBrushEdgeMapIsTheShapedSobelMagnitudeOfTheLuminance) {
  struct Step {
    Rgba bright;
    double luminance;
    bool vertical;
  };
  constexpr int kSize = 10;
  constexpr int kAt = 5;
  for (const auto& c : {Step{{255, 255, 255, 255}, 1.0, true}, Step{{128, 128, 128, 255}, 128.0 / 255, false},
                        Step{{0, 255, 0, 255}, 0.587, true}, Step{{0, 0, 255, 255}, 0.114, false}}) {
    const auto source = makeImage(kSize, kSize, [&](int x, int y) {
      return (c.vertical ? x : y) >= kAt ? c.bright : Rgba{0, 0, 0, 255};
    });
    const auto target = KPMetalImage::createWithSize({kSize, kSize});
    oZEdgeDetector detector;
    detector.detectEdgesOfImageOnTarget(source, target);
    const auto edges = channelOf(target, 0);
    const double strength = 255 * std::pow(c.luminance, double(oZEdgeDetector::kShaping));
    for (int y = 1; y < kSize - 1; ++y) {
      for (int x = 1; x < kSize - 1; ++x) {
        const int across = c.vertical ? x : y;
        const double want = across == kAt - 1 || across == kAt ? strength : 0;
        EXPECT_NEAR(edges[size_t(y * kSize + x)], want, 1) << c.luminance << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(channelOf(target, 3), std::vector<uint8_t>(kSize * kSize, 255));
  }
}

// A full image 64 px wide whose colour changes at column 37; the working
// selection is 16 px wide (4 full pixels per working pixel) and masks its
// first 9 columns, so its own edge lies at full column 36.
class TransferTest : public SelectionPassTest {
 protected:
  static constexpr int kFull = 64;
  static constexpr int kBoundary = 37;
  static constexpr oZRGBAColor kSeed{{200, 40, 40, 255}};

  void SetUp() override {
    SelectionPassTest::SetUp();
    image_ = makeImage(kFull, 8, [](int x, int) {
      return x < kBoundary ? Rgba{200, 40, 40, 255} : Rgba{40, 40, 200, 255};
    });
    selection_ = makeImage(16, 2, [](int x, int) { return Rgba{255, 0, 0, uint8_t(x < 9 ? 0 : 255)}; });
    target_ = KPMetalImage::createWithSize({kFull, 8});
  }
  std::vector<uint8_t> row() {
    const auto alpha = alphaOf(target_);
    return {alpha.begin() + 4 * kFull, alpha.begin() + 5 * kFull};
  }

  std::shared_ptr<KPMetalImage> image_;
  std::shared_ptr<KPMetalImage> selection_;
  std::shared_ptr<KPMetalImage> target_;
};

TEST_F(TransferTest, TheHardTransferPutsItsEdgeOnTheFullResolutionBoundary) {
  oZMaskTransferStep step;
  EXPECT_EQ(step.fragmentFunction(), "mask_transfer_fragment_shader") << "the desktop is no slow processor";
  std::vector<uint8_t> first;
  for (const int stepArgument : {1, 7}) {
    target_->fillWithColorRedGreenBlueAlphaChannels(0.25, 0.5, 0.75, 0.5, 15);
    step.transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(selection_, image_, kSeed, 0.2f,
                                                                     stepArgument, target_);
    const auto alpha = row();
    for (int x = 0; x < kFull; ++x) EXPECT_EQ(alpha[size_t(x)], x < kBoundary ? 0 : 255) << "column " << x;
    if (first.empty()) {
      first = alphaOf(target_);
    } else {
      EXPECT_EQ(alphaOf(target_), first) << "the step argument changes nothing";
    }
  }
  EXPECT_EQ(pixelAt(target_, 3, 3)[1], 128) << "colour channels are left alone";
}

TEST_F(TransferTest, TheFeatheredTransferRisesMonotonicallyWithColourDistance) {
  // A ramp from the seed colour at column 28 to far from it at column 44,
  // around the working selection's edge.
  image_ = makeImage(kFull, 8, [](int x, int) {
    const int t = std::clamp((x - 28) * 16, 0, 255);
    return Rgba{uint8_t(200 - t * 160 / 255), 40, uint8_t(40 + t * 160 / 255), 255};
  });
  oZMaskTransferFeather feather;
  feather.transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(selection_, image_, kSeed, 0.3f, 1,
                                                                      target_);
  const auto alpha = row();
  for (int x = 1; x < kFull; ++x) EXPECT_GE(alpha[size_t(x)], alpha[size_t(x - 1)]) << "column " << x;
  EXPECT_EQ(alpha[0], 0);
  EXPECT_EQ(alpha[kFull - 1], 255);
  const auto soft = std::count_if(alpha.begin(), alpha.end(), [](uint8_t a) { return a > 10 && a < 245; });
  EXPECT_GE(soft, 2) << "a soft edge, not a cut";
}

TEST_F(TransferTest, ATransferWaitsForThePreviousOneOnItsPass) {
  oZMaskTransferStep step;
  const auto second = KPMetalImage::createWithSize({kFull, 8});
  // Back to back without waiting: each call waits for the previous run,
  // so both targets hold complete results.
  step.transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(selection_, image_, kSeed, 0.2f, 1,
                                                                   target_);
  step.transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(selection_, image_, kSeed, 0.2f, 1,
                                                                   second);
  EXPECT_EQ(alphaOf(target_), alphaOf(second));
  EXPECT_EQ(row()[kBoundary - 1], 0);
}

}  // namespace
