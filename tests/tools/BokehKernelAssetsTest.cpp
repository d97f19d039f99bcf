/*
 * Runs the painter for every kernel and icon index and compares the bytes with the files under
 * resources, so a painter change without regenerated files fails. A second test decodes the
 * painted kernels and checks their shape by counting dark pixels.
 */
#include "BokehKernelPainter.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using effectassets::BokehKernelPainter;

// A file that cannot be opened gives an empty vector, so it shows up as a difference and not as an
// error of its own.
std::vector<std::uint8_t> storedBokeh(const effectassets::LightAsset& asset) {
  std::ifstream in(testsupport::sourcePath("resources") / asset.folder / asset.fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BokehKernelAssets, EveryKernelAndIconEqualsItsStoredFile) {
  for (int index = 0; index < BokehKernelPainter::kCount; ++index)
    for (const auto& asset : {BokehKernelPainter::kernel(index), BokehKernelPainter::icon(index)}) {
      SCOPED_TRACE(asset.fileName);
      EXPECT_TRUE(asset.bytes == storedBokeh(asset))
          << "run build/tools/make-effect-assets after changing the painter";
    }
}

// Square, at least 83 pixels, the aperture dark inside a light margin.
TEST(BokehKernelAssets, KernelsAreDarkAperturesOnLight) {
  for (int index = 0; index < BokehKernelPainter::kCount; ++index) {
    SCOPED_TRACE(index);
    const auto asset = BokehKernelPainter::kernel(index);
    const cv::Mat picture = cv::imdecode(asset.bytes, cv::IMREAD_COLOR);
    // A failed decode gives an empty picture, which passes as square with 0 by 0. The size check
    // after it catches that.
    ASSERT_EQ(picture.cols, picture.rows);
    ASSERT_GE(picture.cols, 83);
    int dark = 0;
    // OpenCV stores pixels as blue, green, red, so index 2 is red.
    for (int y = 0; y < picture.rows; ++y)
      for (int x = 0; x < picture.cols; ++x) dark += picture.at<cv::Vec3b>(y, x)[2] <= 128;
    EXPECT_GT(dark, picture.cols * picture.rows / 10) << "a visible aperture";
    EXPECT_GT(picture.at<cv::Vec3b>(0, 0)[2], 128) << "a light corner";
  }
}

}  // namespace
