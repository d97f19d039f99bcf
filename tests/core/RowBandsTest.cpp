/*
 * Checks that filtering an image in bands of rows gives the same result as filtering it whole, and
 * that the bands cover the rows exactly once. The first test runs OpenCV filters over random
 * images, the second counts visits per row.
 */
#include "core/RowBands.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <atomic>

namespace {

cv::Mat bandNoise(int rows, int cols, int type) {
  cv::Mat image(rows, cols, type);
  cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
  return image;
}

// Bands thinner than the kernel's reach, a single row, and bands of uneven
// height must still read their neighbours' rows as one call does.
TEST(RowBandsTest, BandsWriteTheBytesOfOneCall) {
  struct Case {
    int rows, cols, type;
  };
  // The 25 x 25 square reaches 12 rows up and down, further than the 1-row and 7-row images are
  // tall. The lambdas hold it by reference.
  const cv::Mat square = cv::Mat::ones(25, 25, CV_8U);
  const rowbands::Filter dilate = [&](const cv::Mat& in, cv::Mat& out) { cv::dilate(in, out, square); };
  const rowbands::Filter erode = [&](const cv::Mat& in, cv::Mat& out) {
    cv::morphologyEx(in, out, cv::MORPH_ERODE, square, {-1, -1}, 1, cv::BORDER_CONSTANT,
                     cv::morphologyDefaultBorderValue());
  };
  const rowbands::Filter box = [](const cv::Mat& in, cv::Mat& out) { cv::boxFilter(in, out, -1, {9, 9}); };
  for (const auto& c :
       {Case{1, 50, CV_8UC1}, Case{7, 33, CV_8UC1}, Case{121, 200, CV_8UC1}, Case{257, 64, CV_8UC4}}) {
    const cv::Mat source = bandNoise(c.rows, c.cols, c.type);
    for (const auto* filter : {&dilate, &erode, &box}) {
      cv::Mat banded;
      EXPECT_TRUE(rowbands::bandsMatchOneCall(source, banded, *filter)) << c.rows << " x " << c.cols;
    }
  }
}

TEST(RowBandsTest, EveryRowIsVisitedOnce) {
  for (int rows : {1, 5, 1000}) {
    // The counters start at zero and are atomic, so bands may run on several threads without
    // losing an increment.
    std::vector<std::atomic<int>> visits(static_cast<size_t>(rows));
    rowbands::forEachRowBand(rows, [&](int first, int end) {
      for (int row = first; row < end; ++row) ++visits[size_t(row)];
    });
    for (int row = 0; row < rows; ++row) EXPECT_EQ(visits[size_t(row)].load(), 1) << rows << " row " << row;
  }
}

}  // namespace
