#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

#include "core/oZImage8Bit.h"
#include "extraction/KPFigTree1D.h"
#include "extraction/KPFigTree3D.h"
#include "extraction/oZFigTreeKDE1DCircle.h"

namespace {

const cv::Vec3b kRed(200, 50, 50);
const cv::Vec3b kBlue(50, 50, 200);

// Left half red, right half blue.
cv::Mat twoColours(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.at<cv::Vec3b>(y, x) = x < width / 2 ? kRed : kBlue;
  }
  return picture;
}

std::vector<float> featuresOf(const cv::Mat& picture) {
  std::vector<float> features;
  for (int y = 0; y < picture.rows; ++y) {
    for (int x = 0; x < picture.cols; ++x) {
      for (int c = 0; c < 6; ++c)
        features.push_back(KPFigTree1D::feature(picture.ptr<uint8_t>(y) + x * 3, c));
    }
  }
  return features;
}

TEST(DensityEstimatorTest, TableIndices) {
  EXPECT_EQ(oZFigTreeKDE1DCircle::tableIndex(1.0f), 254);
  EXPECT_EQ(oZFigTreeKDE1DCircle::tableIndex(0.0f), 0);
  EXPECT_EQ(oZFigTreeKDE1DCircle::tableIndex(0.5f), 127);
  const uint8_t grey[3] = {90, 90, 90};
  EXPECT_EQ(KPFigTree1D::differenceIndex(grey[0], grey[1]), 128);
  EXPECT_EQ(KPFigTree1D::differenceIndex(255, 0), 255);
  EXPECT_EQ(KPFigTree1D::differenceIndex(0, 255), 0);
  // The grey pixel's difference features sit at the same grid value.
  EXPECT_EQ(oZFigTreeKDE1DCircle::tableIndex(KPFigTree1D::feature(grey, 3) + 1e-6f), 127);
  EXPECT_EQ(KPFigTree3D::gridIndex(grey), 22 + 64 * 22 + 4096 * 22);
}

TEST(DensityEstimatorTest, WholePictureDensitiesSampleAbout39Percent) {
  const cv::Mat picture = twoColours(80, 50);
  KPFigTree1D estimator(7);
  estimator.setupWithSamples(picture);
  // Half the samples are red: the red channel's density at 200 is about 0.5.
  EXPECT_NEAR(estimator.probabilities(0)[200], 0.5f, 0.06f);
  EXPECT_NEAR(estimator.probabilities(0)[50], 0.5f, 0.06f);
  EXPECT_NEAR(estimator.probabilities(1)[50], 1.0f, 0.02f);
  EXPECT_NEAR(estimator.probabilities(0)[125], 0.0132f, 0.012f);  // both kernels 75 levels away
  float likelihoods[3];
  const uint8_t red[3] = {200, 50, 50};
  const uint8_t blue[3] = {50, 50, 200};
  const uint8_t green[3] = {50, 200, 50};
  estimator.computeLikelyhooldsForP2P3Likelyhoods(red, blue, green, likelihoods);
  EXPECT_GT(likelihoods[0], 0.01f);
  EXPECT_GT(likelihoods[1], 0.01f);
  EXPECT_LT(likelihoods[2], 1e-6f);

  // A picture with no sampled pixel gives zero densities.
  estimator.setupWithSamples(cv::Mat(0, 0, CV_8UC3));
  EXPECT_EQ(estimator.probabilities(0)[200], 0);
}

TEST(DensityEstimatorTest, CircleDensitiesRaiseTheMapInsideTheCircle) {
  const int width = 60;
  const int height = 40;
  const cv::Mat picture = twoColours(width, height);
  const std::vector<float> features = featuresOf(picture);
  oZImage8Bit mask(plat::Size{double(width), double(height)});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 2; ++x) mask.setPixelXY(255, x, y);  // the red half is sampled
  }
  std::vector<float> map(size_t(width * height), 0.0f);
  oZFigTreeKDE1DCircle estimator(3);
  // A circle crossing the top border: clipped, with the unclipped centre.
  estimator.computeLikelyhoodMaskLikelyhoodAtXYRadius(features, mask, map, 28, 2, 10);
  EXPECT_NEAR(estimator.probabilities(0)[200], 1.0f, 0.02f);
  EXPECT_GT(map[size_t(2 * width + 28)], 0.5f);   // red at the centre: weight 1
  EXPECT_EQ(map[size_t(2 * width + 32)], 0.0f);   // blue: density 0
  EXPECT_EQ(map[size_t(2 * width + 18)], 0.0f);   // at the rim: weight 0
  EXPECT_EQ(map[size_t(20 * width + 28)], 0.0f);  // outside the circle
  const float raised = map[size_t(2 * width + 28)];

  // A circle without sampled pixels: zero densities, the map as it was.
  estimator.computeLikelyhoodMaskLikelyhoodAtXYRadius(features, mask, map, 50, 20, 8);
  EXPECT_EQ(estimator.probabilities(0)[200], 0.0f);
  EXPECT_EQ(estimator.probabilities(0)[50], 0.0f);
  for (float v : map) EXPECT_TRUE(v == 0.0f || v <= raised);
  EXPECT_EQ(map[size_t(20 * width + 50)], 0.0f);

  // Maps of another size are refused.
  std::vector<float> small(10, -1.0f);
  estimator.computeLikelyhoodMaskLikelyhoodAtXYRadius(features, mask, small, 5, 5, 3);
  EXPECT_EQ(small[0], -1.0f);
}

TEST(DensityEstimatorTest, ThreeDimensionalDensity) {
  const cv::Mat picture = twoColours(6, 4);
  KPFigTree3D estimator(2);
  estimator.setupWithSamples(picture);
  float likelihoods[2];
  const uint8_t red[3] = {200, 50, 50};
  const uint8_t green[3] = {50, 200, 50};
  estimator.computeLikelyhooldsForAndPixelLikelyhoods(red, green, likelihoods);
  EXPECT_NEAR(likelihoods[0], 0.5f, 0.02f);
  EXPECT_LT(likelihoods[1], 0.02f);
}

}  // namespace
