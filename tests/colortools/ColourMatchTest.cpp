// Matching one layer's colours to another's: the tables, the weights and the
// blend, the whole match on small GPU images, and the GPU variants held to
// the CPU tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ColourMatchSupport.h"
#include "colortools/KPColorMatcher.h"
#include "colortools/KPHistogramTables.h"
#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Semaphore.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/EditorStateTest.h"
#include "support/WrittenSession.h"

namespace colourmatch {

using testsupport::Rgba;

// Smooth colour gradients with a little texture, never at level 0.
Rgba sourcePixel(int x, int y) {
  // Red runs over 30 to 209, green 60 to 209 and blue 20 to 219, so a table's entry for level 0
  // plays no part when this picture is mapped. Alpha goes 0, 128, 255 row by row, which lets the
  // tests see whether transparency leaks into the colours.
  return {uint8_t(30 + (x * 7 + y) % 180), uint8_t(60 + (y * 5) % 150), uint8_t(20 + (x * y) % 200),
          uint8_t(y % 3 == 0   ? 0
                  : y % 3 == 1 ? 128
                               : 255)};
}
// Red stays within 120 to 237, green within 10 to 99 and blue within 52 to 200. These ranges lie
// well away from the source's, so a match has a clear distance to cover in mean and spread.
Rgba targetPixel(int x, int y) {
  return {uint8_t(120 + (x * 3) % 120), uint8_t(10 + (x + y) % 90), uint8_t(200 - (y * 4) % 150), 255};
}

// Draws the same pixels as a painted GPU image of that size, but in RGB order and without alpha,
// so CPU and GPU results can be compared from equal input.
cv::Mat rgbMat(int width, int height, Rgba (*pixel)(int, int)) {
  cv::Mat out(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      out.at<cv::Vec3b>(y, x) = {p[0], p[1], p[2]};
    }
  return out;
}

// The map laid over the source's colour, alpha kept: the CPU reference.
cv::Mat mappedBy(const KPHistogramMap& map, const cv::Mat& rgba) {
  // The clone keeps the caller's picture intact, as cv::Mat copies share their pixels. Each pixel
  // is mapped on its own, so forEach may split the work over threads.
  cv::Mat out = rgba.clone();
  out.forEach<cv::Vec4b>([&](cv::Vec4b& p, const int*) {
    for (int c = 0; c < 3; ++c) p[c] = uint8_t(map.table(c)[p[c]]);
  });
  return out;
}

// Triangle (stack) blur of one table, edges clamped, as a plain sum.
std::vector<double> triangleBlur(const KPHistogramMap::Table& table, int radius) {
  // Weights rise from 1 at the window's ends to radius + 1 in the middle and add up to (radius +
  // 1) squared: for radius 1 they are 1, 2, 1 over 4. Reads beyond either end repeat the entry at
  // level 0 or 255, so the divisor is the same for all levels.
  std::vector<double> out(256);
  for (int i = 0; i < 256; ++i) {
    double sum = 0;
    for (int k = -radius; k <= radius; ++k)
      sum += (radius + 1 - std::abs(k)) * table[size_t(std::clamp(i + k, 0, 255))];
    out[size_t(i)] = sum / double((radius + 1) * (radius + 1));
  }
  return out;
}

double channelMean(const cv::Mat& m, int c) {
  return cv::mean(m)[c];
}
// The standard deviation of one channel, used as the measure of how widely its levels are spread.
double channelSpread(const cv::Mat& m, int c) {
  cv::Scalar mean, deviation;
  cv::meanStdDev(m, mean, deviation);
  return deviation[c];
}

using matchtest::matOf;
using matchtest::outputFor;
using matchtest::rgbOf;

class ColourMatchTest : public EditorStateTest {};

// Below the source's lowest level its cumulative share is 0, which the target reaches at level 0.
// From the lowest level on the share is above 0, and a one-colour target first reaches that at its
// own colour.
TEST_F(ColourMatchTest, AOneColourTargetSendsLevelsBelowTheSourcesLowestToZeroAndTheRestToItsColour) {
  struct Case {
    int low;      // the source's lowest level in every channel
    Rgba colour;  // the target's one colour
  };
  for (const Case c :
       {Case{0, {200, 100, 50, 255}}, Case{37, {10, 255, 128, 255}}, Case{90, {0, 0, 255, 255}}}) {
    cv::Mat source(16, 16, CV_8UC3);
    source.forEach<cv::Vec3b>([&](cv::Vec3b& p, const int* at) {
      // at[0] is the row and at[1] the column, so the 256 pixels give 256 consecutive numbers.
      // Taken modulo 256 - low they cover every remainder, so each channel holds all levels from
      // low to 255; k * 11 only shifts where they fall.
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(c.low + (at[0] * 16 + at[1] + k * 11) % (256 - c.low));
    });
    const cv::Mat target(8, 8, CV_8UC3, cv::Scalar(c.colour[0], c.colour[1], c.colour[2]));
    const KPHistogramMap map = KPColorMatcher::mapForInputTarget(source, target);
    for (int channel = 0; channel < 3; ++channel)
      for (int level = 0; level < 256; ++level) {
        // Level 0 is a case of its own: with low at 0 the source does hold it, yet it still goes
        // to 0. With low at 37 and a red target of 10, levels 0 to 36 give 0 and 37 to 255 give
        // 10.
        const int expected = level == 0 || level < c.low ? 0 : c.colour[size_t(channel)];
        ASSERT_EQ(map.table(channel)[size_t(level)], expected) << c.low << " " << channel << " " << level;
      }
  }
}

TEST_F(ColourMatchTest, LevelZeroMapsToZeroInEveryColourSpaceBeforeSmoothing) {
  cv::Mat source = rgbMat(40, 30, sourcePixel), target = rgbMat(30, 20, targetPixel);
  // The code -1 stands for leaving the pictures in RGB. The other two are the spaces the second
  // and third candidates are matched in.
  for (const int code : {-1, int(cv::COLOR_RGB2YUV), int(cv::COLOR_RGB2XYZ)}) {
    // cvtColor writes back into the same matrices here, so each round needs fresh copies of the
    // RGB pictures.
    cv::Mat s = source.clone(), t = target.clone();
    if (code >= 0) {
      cv::cvtColor(s, s, code);
      cv::cvtColor(t, t, code);
    }
    const KPHistogramMap map = KPColorMatcher::mapForInputTarget(s, t);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(map.table(channel)[0], 0) << code << " " << channel;
      // Cumulative shares do not fall as the level rises, so a lookup by share must not send a
      // higher level below a lower one.
      EXPECT_TRUE(std::is_sorted(map.table(channel).begin(), map.table(channel).end())) << code;
    }
  }
}

TEST_F(ColourMatchTest, TheDistributionEndsAtOneAndTheLookupGoesOnFromThePreviousLevel) {
  KPHistogramTables::Channel counts{};
  counts[3] = 2;
  counts[10] = 2;
  // Four of five pixels are counted: the share is 2/5 from level 3, 4/5 from level 10, and the
  // last entry is set to 1 although the counts add up to only 0.8.
  const auto shares = KPHistogramTables::equalizeHistogramChannel(counts, 5);  // one pixel uncounted
  EXPECT_DOUBLE_EQ(shares[9], 0.4);
  EXPECT_DOUBLE_EQ(shares[254], 0.8);
  EXPECT_DOUBLE_EQ(shares[255], 1.0);
  KPHistogramTables::Channel target{};
  // This array is already cumulative, with steps at 0, 100 and 200, so it goes straight into the
  // lookup without being equalized first.
  for (size_t k = 0; k < 256; ++k) target[k] = k < 100 ? 0.4 : k < 200 ? 0.8 : 1.0;
  const auto map = KPHistogramTables::mapEqHistogramChannel(shares, target);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[2], 0);
  EXPECT_EQ(map[3], 0);     // 0.4 reached at level 0
  EXPECT_EQ(map[10], 100);  // 0.8 first at 100
  // Level 255 has share 1.0, which the target first reaches at 200. The search resumes from the
  // result of the level before, 100, and not from 0.
  EXPECT_EQ(map[255], 200);

  // Ten levels of a tenth each: their shares, added, fall just short of 1.
  KPHistogramTables::Channel tenths{};
  for (size_t k = 0; k < 10; ++k) tenths[k] = 1;
  const auto tenthShares = KPHistogramTables::equalizeHistogramChannel(tenths, 10);
  // The comparison is exact on purpose: EXPECT_DOUBLE_EQ would accept a sum a few rounding steps
  // short of 1, and such a sum would send a source share of 1.0 past level 9 to the end of the
  // table.
  EXPECT_EQ(tenthShares[9], 1.0);
  KPHistogramTables::Channel single{};
  single[10] = 1;
  const auto onto = KPHistogramTables::mapEqHistogramChannel(
      KPHistogramTables::equalizeHistogramChannel(single, 1), tenthShares);
  EXPECT_EQ(onto[10], 9);  // the source's top level onto the target's, not 255
  EXPECT_EQ(onto[255], 9);
}

TEST_F(ColourMatchTest, SmoothingMixesTheStrongAndTheLightBlurByTheSineWeight) {
  // The three tables try the blur on a hard step, a straight line and a jagged pattern. As 37 is
  // odd, the last holds every level once, in scattered order.
  KPHistogramMap map;
  for (int i = 0; i < 256; ++i) {
    map.mapParam1[size_t(i)] = i < 128 ? 20 : 230;
    map.mapParam2[size_t(i)] = i;
    map.mapParam3[size_t(i)] = (i * 37) % 256;
  }
  // smoothenMap works in place, so the untouched map is kept for the reference blurs below.
  KPHistogramMap smoothed = map;
  KPColorMatcher::smoothenMap(smoothed);
  for (int c = 0; c < 3; ++c) {
    const auto strong = triangleBlur(map.table(c), 40);
    const auto light = triangleBlur(map.table(c), 10);
    for (int i = 0; i < 256; ++i) {
      // At level 0 the weight is 0 and the light blur stands alone; at 255 it is 1 and the strong
      // blur stands alone. The small exponent makes it climb fast, to about 0.97 at level 128.
      const double w = std::pow(std::sin(i / 255.0 * M_PI / 2), 0.1);
      const double expected = w * strong[size_t(i)] + (1 - w) * light[size_t(i)];
      // The stack blur divides approximately and truncates, as does the mix.
      EXPECT_GT(smoothed.table(c)[size_t(i)], expected - 2) << c << " " << i;
      EXPECT_LE(smoothed.table(c)[size_t(i)], expected + 0.1) << c << " " << i;
    }
  }
  // Pins the weight formula itself: at level 1 the sine is about 0.0062, and its tenth root is
  // already 0.601, so the strong blur has the larger part from there on.
  EXPECT_NEAR(std::pow(std::sin(1 / 255.0 * M_PI / 2), 0.1), 0.601, 0.001);
}

TEST_F(ColourMatchTest, APixelNoCandidateOfWhichIsLikelyGetsEqualShares) {
  KPFigTree1D model(7);
  // All samples are black, so a colour far from black has a likelihood too small for a float.
  model.setupWithSamples(cv::Mat(20, 20, CV_8UC3, cv::Scalar(0, 0, 0)));
  cv::Mat far(1, 2, CV_8UC3, cv::Scalar(255, 0, 255));
  far.at<cv::Vec3b>(0, 1) = {0, 0, 0};  // the samples' own colour
  float likelihoods[3];
  model.computeLikelyhooldsForP2P3Likelyhoods(far.ptr<uint8_t>(0), far.ptr<uint8_t>(0), far.ptr<uint8_t>(0),
                                              likelihoods);
  // Equal shares are used when there is nothing to divide by. Were the sum above 0, the pixel
  // would be normalised in the usual way and the check on 85 would prove nothing, so the test
  // stops here.
  ASSERT_EQ(likelihoods[0] + likelihoods[1] + likelihoods[2], 0.0f) << "the fixture must underflow";
  cv::Mat y = far.clone(), x = far.clone();
  // The clones own their pixels, so this changes the third candidate alone. At the second pixel
  // the first two candidates are black like the samples and the third is far from them.
  x.at<cv::Vec3b>(0, 1) = {255, 0, 255};  // the third candidate unlikely
  oZImage weights(2, 1);
  KPColorMatcher::computeWeightsInto(model, far, y, x, weights);
  const uint8_t* shares = weights.getPixelY(0, 0);
  // One third of 255 is 85 for each candidate, and the fourth byte is kept at 255.
  EXPECT_EQ((Rgba{shares[0], shares[1], shares[2], shares[3]}), (Rgba{85, 85, 85, 255}));
  shares = weights.getPixelY(1, 0);
  EXPECT_EQ(shares[2], 0);
  // Two equally likely candidates get about 127 each. Rounding down may lose a step on either,
  // hence 253 instead of 255.
  EXPECT_GE(shares[0] + shares[1], 253);
  EXPECT_NEAR(shares[0], shares[1], 1);
}

TEST_F(ColourMatchTest, TheBlendWeighsTheCandidatesByTheirShares) {
  struct Case {
    Rgba weights;
    int expected;
  };
  // The result is the sum of share times candidate over 255. Shares of 85 give (200 + 100 + 10) /
  // 3 = 103.3, stored as 103; three full shares give 310, which is held at 255.
  for (const Case c : {Case{{255, 0, 0, 255}, 200}, Case{{0, 255, 0, 255}, 100}, Case{{0, 0, 255, 255}, 10},
                       Case{{85, 85, 85, 255}, 103}, Case{{255, 255, 255, 255}, 255}}) {
    cv::Mat e(1, 1, CV_8UC3, cv::Scalar::all(200)), y(1, 1, CV_8UC3, cv::Scalar::all(100)),
        x(1, 1, CV_8UC3, cv::Scalar::all(10));
    oZImage weights(1, 1);
    std::copy(c.weights.begin(), c.weights.end(), weights.getPixelY(0, 0));
    // The blend is written into the first candidate, so e is both an input and the result. The
    // weight bytes follow the order of the arguments: e, y, x.
    KPColorMatcher::blendCandidates(e, y, x, weights);
    EXPECT_EQ(int(e.at<cv::Vec3b>(0, 0)[1]), c.expected) << int(c.weights[0]) << int(c.weights[1]);
  }
}

TEST_F(ColourMatchTest, MatchingMovesTheColoursTowardsTheTargetKeepsAlphaAndRepeatsForASeed) {
  const auto source = testsupport::paintedImage(48, 36, sourcePixel);
  const auto opaque = testsupport::paintedImage(48, 36, [](int x, int y) {
    Rgba p = sourcePixel(x, y);
    p[3] = 255;
    return p;
  });
  const auto target = testsupport::paintedImage(30, 40, targetPixel);
  std::vector<cv::Mat> results;
  // The first two runs have the same input and show that a seed repeats; the third differs from
  // them in alpha alone.
  for (const auto& input : {source, source, opaque}) {
    auto output = outputFor(input);
    // A new matcher for each run starts the seeded state afresh, so no run depends on the one
    // before.
    KPColorMatcher matcher(11);
    ASSERT_TRUE(matcher.matchHistogramOfToTargetImageAndProduce(input, target, output));
    results.push_back(matOf(output));
  }
  const cv::Mat before = matOf(source), goal = matOf(target);
  EXPECT_EQ(cv::norm(results[0], results[1], cv::NORM_INF), 0) << "two seeded runs differ";
  std::vector<cv::Mat> matched, original, opaqueMatched;
  cv::split(results[0], matched);
  cv::split(before, original);
  cv::split(results[2], opaqueMatched);
  EXPECT_EQ(cv::norm(matched[3], original[3], cv::NORM_INF), 0) << "alpha changed";
  // Alpha plays no part in the colours: fully transparent pixels are
  // recoloured as their opaque twins are.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(cv::norm(matched[size_t(c)], opaqueMatched[size_t(c)], cv::NORM_INF), 0) << c;
    // The mean must cover at least half its distance to the target. For the spread below it is
    // enough to come closer, as blending and smoothed tables keep the match from being exact.
    EXPECT_LT(std::abs(channelMean(results[0], c) - channelMean(goal, c)),
              std::abs(channelMean(before, c) - channelMean(goal, c)) / 2)
        << c;
    EXPECT_LT(std::abs(channelSpread(results[0], c) - channelSpread(goal, c)),
              std::abs(channelSpread(before, c) - channelSpread(goal, c)))
        << c;
  }
}

TEST_F(ColourMatchTest, AWideSourceIsMatchedOnItsReducedCopyAndResampledToItsSize) {
  // Alpha is a sawtooth that jumps from 255 to 0 every 256 columns. Any resampling of it would
  // blur the jumps and show up in the final comparison.
  const auto source = testsupport::paintedImage(5000, 200, [](int x, int y) {
    return Rgba{uint8_t(20 + (x / 20) % 200), uint8_t(40 + y), uint8_t(250 - (x / 25) % 200),
                uint8_t(x % 256)};
  });
  const auto target = testsupport::paintedImage(64, 64, targetPixel);
  auto output = outputFor(source);
  KPColorMatcher matcher(5);
  ASSERT_TRUE(matcher.doMatchHistogram({source, target, output}));
  const cv::Mat result = matOf(output);
  ASSERT_EQ(result.size(), cv::Size(5000, 200));

  // The same steps by hand on the 4096-pixel copy, then resampled.
  KPColorMatcher reference(5);
  // This fills the three maps and the tree that the steps below read, so it has to come first. The
  // seed equals that of the matcher under test, so both build the same model.
  reference.computeMapsToTargetImage(source, target);
  cv::Mat e = KPColorMatcher::createCVImageFromMaxSize(source, 4096), y, x;
  ASSERT_EQ(e.cols, 4096);
  // Both copies are taken before the RGB map is applied to e. Converted afterwards, they would
  // start from colours already matched once.
  cv::cvtColor(e, y, cv::COLOR_RGB2YUV);
  cv::cvtColor(e, x, cv::COLOR_RGB2XYZ);
  KPColorMatcher::applyMapOnImage(reference.mapRGB(), e);
  KPColorMatcher::applyMapOnImage(reference.mapYUV(), y);
  KPColorMatcher::applyMapOnImage(reference.mapXYZ(), x);
  // The candidates go back to RGB before weighing, since the weights and the blend compare and add
  // them channel by channel with e.
  cv::cvtColor(y, y, cv::COLOR_YUV2RGB);
  cv::cvtColor(x, x, cv::COLOR_XYZ2RGB);
  oZImage weights(e.cols, e.rows);
  KPColorMatcher::computeWeightsInto(*reference.figTree(), e, y, x, weights);
  // The shares are blurred before use, so neighbouring pixels do not switch abruptly from one
  // candidate to another.
  weights.stackBlurImage(10);
  KPColorMatcher::blendCandidates(e, y, x, weights);
  cv::Mat resized, expected;
  cv::resize(e, resized, cv::Size(5000, 200), 0, 0, cv::INTER_LINEAR);
  std::vector<cv::Mat> channels, sourceChannels;
  cv::split(resized, channels);
  cv::split(matOf(source), sourceChannels);
  // Only colour goes through the reduced copy. Alpha is taken from the full-size source, byte for
  // byte.
  channels.push_back(sourceChannels[3]);
  cv::merge(channels, expected);
  EXPECT_EQ(cv::norm(result, expected, cv::NORM_INF), 0);
}

TEST_F(ColourMatchTest, MismatchedOrMissingImagesAreRefusedAndTheOutputLeftAlone) {
  const auto source = testsupport::paintedImage(8, 8, sourcePixel);
  const auto target = testsupport::paintedImage(8, 8, targetPixel);
  auto wrongSize = KPMetalImage::createWithSizeAndUsage({6, 8}, KPMetalImage::kReadWriteRenderUsage);
  // Read before any attempt, so the last check can tell whether a refused match wrote to its
  // output.
  const cv::Mat before = matOf(wrongSize);
  KPColorMatcher matcher(1);
  EXPECT_FALSE(matcher.matchHistogramOfToTargetImageAndProduce(source, target, wrongSize));
  EXPECT_FALSE(matcher.matchHistogramOfToTargetImageAndProduce(source, nullptr, outputFor(source)));
  // The list needs source, target and output; with two images there is nowhere to write, and the
  // call returns false.
  EXPECT_FALSE(matcher.doMatchHistogram({source, target}));
  EXPECT_EQ(cv::norm(matOf(wrongSize), before, cv::NORM_INF), 0);
}

TEST_F(ColourMatchTest, TheGpuTablesMatchTheCpuTablesWithinOneLevel) {
  const auto source = testsupport::paintedImage(48, 36, sourcePixel);
  const auto target = testsupport::paintedImage(30, 40, targetPixel);
  const auto gpu = KPColorMatcher::gpuMapForInputTarget(source, target);
  ASSERT_TRUE(gpu);
  // The matrices are drawn by the same functions at the same sizes as the GPU images, so both
  // sides count identical pixels.
  const KPHistogramMap cpu =
      KPColorMatcher::mapForInputTarget(rgbMat(48, 36, sourcePixel), rgbMat(30, 40, targetPixel));
  // The comparison starts at level 1; entry 0 is left out, and the source has no pixel that would
  // use it.
  for (int c = 0; c < 3; ++c)
    for (int i = 1; i < 256; ++i)
      EXPECT_NEAR(gpu->table(c)[size_t(i)], cpu.table(c)[size_t(i)], 1) << c << " " << i;
}

TEST_F(ColourMatchTest, TheGpuVariantsFollowTheCpuTablesAndKeepAlpha) {
  const auto source = testsupport::paintedImage(48, 36, sourcePixel);
  const auto target = testsupport::paintedImage(30, 40, targetPixel);
  const cv::Mat before = matOf(source);
  KPHistogramMap smoothed =
      KPColorMatcher::mapForInputTarget(rgbMat(48, 36, sourcePixel), rgbMat(30, 40, targetPixel));
  // Copied before smoothenMap changes the map in place, as the two variants are held to different
  // tables: the ramp to the smoothed ones, the kernel to the plain ones.
  const KPHistogramMap plain = smoothed;
  KPColorMatcher::smoothenMap(smoothed);
  struct Case {
    const char* name;
    bool (KPColorMatcher::*run)(const std::shared_ptr<KPMetalImage>&, const std::shared_ptr<KPMetalImage>&,
                                const std::shared_ptr<KPMetalImage>&);
    // A reference into the test's own locals, which outlive the loop over the cases.
    const KPHistogramMap& map;
  };
  for (const Case& c : {Case{"ramp", &KPColorMatcher::matchHistogramOf2ToTargetImageAndProduce, smoothed},
                        Case{"kernel", &KPColorMatcher::matchHistogramOf3ToTargetImageAndProduce, plain}}) {
    auto output = outputFor(source);
    KPColorMatcher matcher(3);
    ASSERT_TRUE((matcher.*c.run)(source, target, output)) << c.name;
    // The source holds no level 0, so every level counts.
    EXPECT_LE(cv::norm(matOf(output), mappedBy(c.map, before), cv::NORM_INF), 1) << c.name;
    std::vector<cv::Mat> got, want;
    cv::split(matOf(output), got);
    cv::split(before, want);
    // The norm above covers all four channels and would let alpha drift by one level; here it must
    // be equal.
    EXPECT_EQ(cv::norm(got[3], want[3], cv::NORM_INF), 0) << c.name;
  }
}

TEST_F(ColourMatchTest, TheMapIsSavedAsAPictureToThePhotoLibrary) {
  const auto library = plat::photos::PhotoLibrary::openFolder(plat::Paths::documentsDirectory() / "Pictures");
  ASSERT_TRUE(library);
  plat::photos::PhotoLibrary::setShared(library);
  KPHistogramMap map;
  map.mapParam1.fill(128);
  oZImage image(256, 256);
  plat::Semaphore done(0);
  bool saved = false;
  // The callback sets the result before it signals, so the wait below guarantees that `saved` is
  // final when it is read.
  KPColorMatcher().saveMapAsImage(map, image, [&](bool success) {
    saved = success;
    done.signal();
  });
  done.wait();
  // The shared library is global state, so it is cleared before the checks; the local pointer
  // keeps the folder open for counting its assets.
  plat::photos::PhotoLibrary::setShared(nullptr);
  EXPECT_TRUE(saved);
  EXPECT_EQ(library->fetchAssets().count(), 1u);
  // Bars stand on the last row: level 128 fills the lowest 129 rows, so the bottom pixel is 255
  // and the top one 0.
  EXPECT_EQ(image.getPixelY(0, 255)[0], 255);
  EXPECT_EQ(image.getPixelY(0, 0)[0], 0);
}

TEST_F(ColourMatchTest, TheMapIsDrawnAsThreeBarPlots) {
  KPHistogramMap map;
  for (int i = 0; i < 256; ++i) {
    map.mapParam1[size_t(i)] = i;
    map.mapParam2[size_t(i)] = 255 - i;
    map.mapParam3[size_t(i)] = 0;
  }
  oZImage image;
  KPColorMatcher::drawMapIntoImage(map, image);
  ASSERT_EQ(image.width(), 256);
  ASSERT_EQ(image.height(), 256);
  for (const int x : {0, 100, 255})
    for (int c = 0; c < 3; ++c) {
      int height = 0;
      for (int y = 0; y < 256; ++y) height += image.getPixelY(x, y)[c] == 255;
      // A bar is one pixel taller than its level, so level 0 still shows. At x = 100 the red bar
      // is 101 high, the green 156 and the blue 1.
      EXPECT_EQ(height, map.table(c)[size_t(x)] + 1) << x << " " << c;
    }
}

}  // namespace colourmatch
