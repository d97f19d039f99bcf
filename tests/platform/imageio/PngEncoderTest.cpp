#include "ImageTestPictures.h"
#include "platform/imageio/PngChunkWalk.h"
#include "platform/imageio/PngEncoder.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

using namespace plat;
using namespace plat::imageio;

namespace {

// Flat runs, smooth ramps and noise, so that every row filter wins
// somewhere, and colour under zero alpha, which must come back as it was.
graphics::Image mixedPicture(int width, int height) {
  graphics::Image image(width, height);
  unsigned state = 987654321;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      const auto noise = static_cast<uint8_t>(state >> 24);
      const int region = (x * 3 / std::max(1, width) + y * 2 / std::max(1, height)) % 3;
      const uint8_t r = region == 0 ? 90 : static_cast<uint8_t>(region == 1 ? x + y : noise);
      const uint8_t g = static_cast<uint8_t>(region == 1 ? 2 * y : noise / 2);
      const auto alpha = static_cast<uint8_t>(x % 5 == 0 ? 0 : 255 - y % 256);
      image.setPixelAt(x, y, graphics::Rgba8{r, g, static_cast<uint8_t>(x), alpha});
    }
  }
  return image;
}

// The file as libpng reads it (which checks every chunk's CRC and the
// stream's checksum), as straight RGBA.
cv::Mat decodedByLibpng(const std::vector<uint8_t>& file) {
  const cv::Mat buffer(1, static_cast<int>(file.size()), CV_8U, const_cast<uint8_t*>(file.data()));
  const cv::Mat bgra = cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
  cv::Mat rgba;
  if (bgra.type() == CV_8UC4) cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
  return rgba;
}

size_t chunksNamed(const std::vector<uint8_t>& file, const std::string& type) {
  size_t count = 0;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length =
        (size_t(file[at]) << 24) | (size_t(file[at + 1]) << 16) | (size_t(file[at + 2]) << 8) | file[at + 3];
    count += std::string(file.begin() + long(at + 4), file.begin() + long(at + 8)) == type ? 1 : 0;
    at += 12 + length;
  }
  return count;
}

struct Size {
  int width;
  int height;
};

class PngEncoderSizes : public ::testing::TestWithParam<Size> {};

TEST_P(PngEncoderSizes, AnyPngReaderGetsEveryPixelBack) {
  const auto [width, height] = GetParam();
  const graphics::Image picture = mixedPicture(width, height);
  const auto file = PngEncoder::encodeToMemory(picture);
  ASSERT_TRUE(file);
  EXPECT_TRUE(PngChunkWalk::isSound(*file));
  EXPECT_EQ(chunksNamed(*file, "sRGB"), 1u);
  const cv::Mat decoded = decodedByLibpng(*file);
  ASSERT_EQ(decoded.type(), CV_8UC4);
  ASSERT_EQ(decoded.cols, width);
  ASSERT_EQ(decoded.rows, height);
  const std::vector<uint8_t> pixels(decoded.datastart, decoded.dataend);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.pixels().begin(), picture.pixels().end()));
}

// One pixel; one row; a few rows in one band; many bands with a short last
// one; the widest rows, a few to a band.
INSTANTIATE_TEST_SUITE_P(Sizes, PngEncoderSizes,
                         ::testing::Values(Size{1, 1}, Size{513, 1}, Size{37, 29}, Size{1000, 701},
                                           Size{32768, 20}),
                         [](const auto& testInfo) {
                           return std::to_string(testInfo.param.width) + "x" +
                                  std::to_string(testInfo.param.height);
                         });

TEST(PngEncoder, TheBytesDoNotDependOnTheNumberOfCores) {
  const graphics::Image picture = mixedPicture(700, 1200);
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  const auto alone = PngEncoder::encodeToMemory(picture);
  cv::setNumThreads(threads);
  const auto together = PngEncoder::encodeToMemory(picture);
  ASSERT_TRUE(alone && together);
  EXPECT_EQ(*alone, *together);
}

TEST(PngEncoder, ARefusingSinkOrAnEmptyImageFails) {
  const graphics::Image picture = imagetest::noise(16, 16);
  size_t calls = 0;
  EXPECT_FALSE(PngEncoder::encode(picture, [&calls](std::span<const uint8_t>) { return ++calls < 4; }));
  EXPECT_EQ(calls, 4u) << "nothing more is written once the sink refuses";
  EXPECT_FALSE(PngEncoder::encodeToMemory(graphics::Image()));
}

}  // namespace
