// The second histogram matcher (its map from the target laid over the
// source, its own render pipeline) and the histogram comparator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

#include "ColourMatchSupport.h"
#include "colortools/KPColorMatcher.h"
#include "colortools/KPHistogramComparator.h"
#include "colortools/KPHistogramMapPass.h"
#include "gpu/KPMetalImage.h"
#include "support/EditorStateTest.h"
#include "support/WrittenSession.h"

namespace histogrammappass {

using testsupport::Rgba;

Rgba sourcePixel(int x, int y) {
  return {uint8_t(50 + (x * 5 + y) % 150), uint8_t(60 + (y * 7) % 140), uint8_t(55 + (x * y) % 145),
          uint8_t((x + y) % 4 == 0 ? 0 : 200)};
}
// Every level of every channel once per row.
Rgba rampPixel(int x, int y) {
  return {uint8_t(x), uint8_t(255 - x), uint8_t((x + 64 * y) % 256), 255};
}

using matchtest::matOf;
using matchtest::outputFor;
using matchtest::rgbOf;

class HistogramMapPassTest : public EditorStateTest {};

TEST_F(HistogramMapPassTest, AnOpaqueTargetCoveringEveryLevelLeavesTheColoursAsTheyAre) {
  // Of one size, so that the target laid over the source is the target.
  const auto source = testsupport::paintedImage(256, 30, sourcePixel);
  const auto target = testsupport::paintedImage(256, 30, rampPixel);
  auto output = outputFor(source);
  KPHistogramMapPass pass;
  pass.matchHistogramOfWithImageOnTarget(source, target, output);
  // Both histograms are the target's: the map is the identity, which the
  // blur keeps away from the ends, and the source's levels lie in between.
  const cv::Mat before = matOf(source);
  EXPECT_LE(cv::norm(matOf(output), before, cv::NORM_INF), 1);
  const KPHistogramMap maps = pass.maps();
  for (int c = 0; c < 3; ++c)
    for (int i = 41; i < 215; ++i) EXPECT_NEAR(maps.table(c)[size_t(i)], i, 1) << c << " " << i;
}

TEST_F(HistogramMapPassTest, ATransparentTargetGivesTheSourceTheTargetsDistributionThroughTheBlurredMap) {
  // Opaque: the composite of a clear target over it is the source itself.
  const auto source = testsupport::paintedImage(40, 30, [](int x, int y) {
    Rgba p = sourcePixel(x, y);
    p[3] = 255;
    return p;
  });
  const auto target = testsupport::paintedImage(256, 4, [](int x, int y) {
    Rgba p = rampPixel(x / 2 + 60, y);
    p[3] = 0;
    return p;
  });
  auto output = outputFor(source);
  KPHistogramMapPass pass;
  pass.matchHistogramOfWithImageOnTarget(source, target, output);
  const KPHistogramMap plain = KPColorMatcher::mapForInputTarget(rgbOf(matOf(source)), rgbOf(matOf(target)));
  const KPHistogramMap blurred = pass.maps();
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) {
      double sum = 0;
      for (int k = -40; k <= 40; ++k)
        sum += (41 - std::abs(k)) * plain.table(c)[size_t(std::clamp(i + k, 0, 255))];
      // The stack blur divides approximately and truncates.
      EXPECT_GT(blurred.table(c)[size_t(i)], sum / (41.0 * 41.0) - 1) << c << " " << i;
      EXPECT_LE(blurred.table(c)[size_t(i)], sum / (41.0 * 41.0) + 0.1) << c << " " << i;
    }
  const cv::Mat before = matOf(source), after = matOf(output);
  for (int y = 0; y < before.rows; ++y)
    for (int x = 0; x < before.cols; ++x) {
      const auto& b = before.at<cv::Vec4b>(y, x);
      const auto& a = after.at<cv::Vec4b>(y, x);
      ASSERT_EQ(a[3], b[3]);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(a[c], blurred.table(c)[b[c]]) << x << "," << y;
    }
}

TEST_F(HistogramMapPassTest, ItsPipelineLooksEachChannelUpInTheMapImageAsTheCpuDoes) {
  KPHistogramMapPass pass;
  ASSERT_TRUE(pass.pipelineBuilt());
  KPHistogramMap maps;
  for (int i = 0; i < 256; ++i) {
    maps.mapParam1[size_t(i)] = 255 - i;
    maps.mapParam2[size_t(i)] = (i * 3) % 256;
    maps.mapParam3[size_t(i)] = i / 2;
  }
  pass.setMaps(maps);
  pass.createMapTexture();
  const auto input = testsupport::paintedImage(23, 17, sourcePixel);
  auto onGpu = outputFor(input), onCpu = outputFor(input);
  pass.applyMapForInputOnTarget(pass.mapTexture(), input, onGpu);
  pass.applyMapOnTargetForInput(onCpu, input);
  // Rows land where they were: the input is not symmetric.
  EXPECT_EQ(cv::norm(matOf(onGpu), matOf(onCpu), cv::NORM_INF), 0);
}

TEST_F(HistogramMapPassTest, TheComparatorMeasuresNoDistanceBetweenAlikeImages) {
  cv::Mat a(30, 40, CV_8UC3), b(30, 40, CV_8UC3);
  cv::randu(a, 0, 256);
  cv::randu(b, 0, 60);
  const auto same = KPHistogramComparator::distances(a, a.clone(), a);
  for (const double d : same) EXPECT_NEAR(d, 0, 1e-9);
  const auto apart = KPHistogramComparator::distances(a, b, a);
  EXPECT_GT(apart[0], 0.3);
  EXPECT_NEAR(apart[1], 0, 1e-9);
  EXPECT_NEAR(apart[2], apart[0], 1e-9);
  KPHistogramComparator comparator;
  EXPECT_EQ(comparator.compareHistogramOfImageAndImageToImage(a, b, a), 1);
  EXPECT_EQ(comparator.compareHistogramOfImageAndImageToImage(a, cv::Mat(4, 4, CV_8UC4), a), 0);
}

}  // namespace histogrammappass
