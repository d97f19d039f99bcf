#include "core/SquareMorphology.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

// Sparse values of every level on a ground that never wins, so that each
// output depends on where the square's edges fall; dense noise as well.
cv::Mat sparseMask(int rows, int cols, bool dilate, double density, unsigned seed) {
  cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(dilate ? 0 : 255));
  std::mt19937 random(seed);
  std::bernoulli_distribution placed(density);
  std::uniform_int_distribution<int> level(0, 255);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      if (placed(random)) mask.at<uint8_t>(y, x) = uint8_t(level(random));
  return mask;
}

cv::Mat openCvResult(const cv::Mat& mask, int k, bool dilate) {
  cv::Mat out;
  cv::morphologyEx(mask, out, dilate ? cv::MORPH_DILATE : cv::MORPH_ERODE, cv::Mat::ones(k, k, CV_8U),
                   {-1, -1}, 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  return out;
}

cv::Mat colourGround(int rows, int cols) {
  cv::Mat rgba(rows, cols, CV_8UC4);
  cv::randu(rgba, cv::Scalar::all(0), cv::Scalar::all(256));
  return rgba;
}

bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

// Odd and even squares, squares wider and taller than the image, a single
// row or column, sides that are not a multiple of any vector width, and
// heights over several chunks per band: every byte of one OpenCV call.
TEST(SquareMorphologyTest, WritesTheBytesOfOneOpenCvCallAloneAndIntoAlpha) {
  struct Case {
    int rows, cols;
  };
  for (const auto& c : {Case{1, 1}, Case{1, 37}, Case{45, 1}, Case{7, 33}, Case{121, 200}, Case{613, 77}}) {
    for (int k : {1, 2, 3, 4, 8, 16, 17, 24, 25, 31, 50}) {
      for (bool dilate : {true, false}) {
        for (double density : {0.01, 1.0}) {
          const cv::Mat mask = sparseMask(c.rows, c.cols, dilate, density, unsigned(k * 131 + c.rows));
          const cv::Mat expected = openCvResult(mask, k, dilate);
          const auto where = ::testing::Message()
                             << c.rows << " x " << c.cols << ", k " << k << (dilate ? " dilate" : " erode")
                             << ", density " << density;
          cv::Mat alone;
          squaremorphology::apply(mask, alone, k, dilate);
          EXPECT_TRUE(same(alone, expected)) << where;
          const cv::Mat colour = colourGround(c.rows, c.cols);
          cv::Mat rgba = colour.clone(), alpha, expectedRgba;
          squaremorphology::applyIntoAlpha(mask, rgba, k, dilate);
          cv::extractChannel(rgba, alpha, 3);
          EXPECT_TRUE(same(alpha, expected)) << where;
          cv::Mat colourOnly = colour.clone();
          cv::insertChannel(expected, colourOnly, 3);
          EXPECT_TRUE(same(rgba, colourOnly)) << where << ": colour changed";
        }
      }
    }
  }
}

TEST(SquareMorphologyTest, PixelsOfAnotherSizeAreLeftAsTheyAre) {
  const cv::Mat mask = sparseMask(20, 30, true, 0.1, 5);
  const cv::Mat colour = colourGround(20, 31);
  cv::Mat rgba = colour.clone();
  squaremorphology::applyIntoAlpha(mask, rgba, 5, true);
  EXPECT_TRUE(same(rgba, colour));
}

}  // namespace
