/*
 * Checks PngEncoder's output with readers that share no code with it. OpenCV decodes whole files
 * for the pixel comparison, while zlib inflates the joined IDAT data so that each row's filter
 * byte can be compared with a slow, direct calculation. One generated picture with varied content
 * serves nearly all the tests. The remaining tests cover output that must not vary with the thread
 * count, a sink that refuses data, and an empty image.
 */
#include "ImageTestPictures.h"
#include "platform/imageio/PngChunkWalk.h"
#include "platform/imageio/PngEncoder.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace plat;
using namespace plat::imageio;

namespace {

// Flat runs, smooth ramps and noise, so that every row filter wins
// somewhere, and colour under zero alpha, which must come back as it was.
graphics::Image mixedPicture(int width, int height) {
  graphics::Image image(width, height);
  // A fixed seed gives the same picture on every run, so the filter choices can be reproduced.
  unsigned state = 987654321;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      // The top byte is used because the low bits of such a generator repeat after short periods.
      const auto noise = static_cast<uint8_t>(state >> 24);
      // Three columns by two rows of regions: in a 1000x701 picture, x = 500, y = 600 gives (1 +
      // 1) % 3 = 2, a noise region.
      const int region = (x * 3 / std::max(1, width) + y * 2 / std::max(1, height)) % 3;
      const uint8_t r = region == 0 ? 90 : static_cast<uint8_t>(region == 1 ? x + y : noise);
      const uint8_t g = static_cast<uint8_t>(region == 1 ? 2 * y : noise / 2);
      // Every fifth column is fully transparent yet keeps its colour; elsewhere alpha falls with y
      // and wraps, so y = 300 gives 255 - 44 = 211.
      const auto alpha = static_cast<uint8_t>(x % 5 == 0 ? 0 : 255 - y % 256);
      image.setPixelAt(x, y, graphics::Rgba8{r, g, static_cast<uint8_t>(x), alpha});
    }
  }
  return image;
}

// The file as libpng reads it (which checks every chunk's CRC and the
// stream's checksum), as straight RGBA.
cv::Mat decodedByLibpng(const std::vector<uint8_t>& file) {
  // Wraps the file's bytes without copying them. Mat wants a non-const pointer, but decoding only
  // reads.
  const cv::Mat buffer(1, static_cast<int>(file.size()), CV_8U, const_cast<uint8_t*>(file.data()));
  const cv::Mat bgra = cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
  cv::Mat rgba;
  // Any other type, including a failed decode, leaves the result empty, and its type then fails
  // the caller's CV_8UC4 check.
  if (bgra.type() == CV_8UC4) cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
  return rgba;
}

// Steps over the 8-byte signature, then from chunk to chunk. Each has a 4-byte big-endian length,
// a 4-byte type, the data and a 4-byte CRC, hence 12 + length: IHDR with 13 data bytes at offset 8
// puts the next chunk at 33.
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
  // One copy covers the whole picture because cvtColor allocated the matrix itself, leaving no
  // gaps between rows.
  const std::vector<uint8_t> pixels(decoded.datastart, decoded.dataend);
  // The four-iterator form also fails when the lengths differ.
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

// The stream inflated: each row's filter type byte, then its filtered bytes.
std::vector<uint8_t> inflatedRows(const std::vector<uint8_t>& file, size_t expectedBytes) {
  std::vector<uint8_t> stream;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length =
        (size_t(file[at]) << 24) | (size_t(file[at + 1]) << 16) | (size_t(file[at + 2]) << 8) | file[at + 3];
    // The IDAT chunks are consecutive pieces of a single zlib stream, so they must be joined in
    // file order before inflating.
    if (std::string(file.begin() + long(at + 4), file.begin() + long(at + 8)) == "IDAT")
      stream.insert(stream.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
    at += 12 + length;
  }
  std::vector<uint8_t> rows(expectedBytes + 1);  // one more: a longer stream shows
  // Holds the room available going in and the real length coming out.
  uLongf size = static_cast<uLongf>(rows.size());
  // A damaged stream, or one that overruns even the spare byte, gives an empty result, which the
  // caller's size check catches.
  if (uncompress(rows.data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) return {};
  rows.resize(size);
  return rows;
}

// The filter each row should get, worked out byte by byte from the filters'
// definitions: the least sum of the bytes taken as signed, the lower type on
// a tie.
std::vector<uint8_t> expectedFilterTypes(const graphics::Image& picture) {
  const int width = picture.pixelWidth();
  const auto pixels = picture.pixels();
  const size_t rowBytes = size_t(width) * 4;
  std::vector<uint8_t> types;
  for (int y = 0; y < picture.pixelHeight(); ++y) {
    std::array<long, 5> sums{};
    for (size_t i = 0; i < rowBytes; ++i) {
      const int x = pixels[y * rowBytes + i];
      // a, b and c are the same channel of the pixel to the left, above, and above left; 4 is the
      // bytes per pixel. Neighbours outside the picture count as 0.
      const int a = i >= 4 ? pixels[y * rowBytes + i - 4] : 0;
      const int b = y > 0 ? pixels[(y - 1) * rowBytes + i] : 0;
      const int c = y > 0 && i >= 4 ? pixels[(y - 1) * rowBytes + i - 4] : 0;
      const int p = a + b - c;
      // Ties go to a, then b, then c. With a = 10, b = 20, c = 15, p is 15 and the distances are
      // 5, 5 and 0, so c wins.
      const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                        : std::abs(p - b) <= std::abs(p - c)                                     ? b
                                                                                                 : c;
      // The order matches PNG's filter type numbers, so an index here is the type byte itself.
      const int predictions[] = {0, a, b, (a + b) / 2, paeth};
      // The difference wraps to a byte and is read as signed: 250 counts as -6 and adds 6.
      for (size_t type = 0; type < 5; ++type) sums[type] += std::abs(int8_t(uint8_t(x - predictions[type])));
    }
    // min_element returns the first smallest sum, which settles ties. In a 1x1 picture all
    // neighbours are 0, all five sums agree and type 0 is expected.
    types.push_back(uint8_t(std::min_element(sums.begin(), sums.end()) - sums.begin()));
  }
  return types;
}

TEST(PngEncoder, EachRowGetsTheFilterWithTheLeastSignedSum) {
  for (const Size size : {Size{1, 1}, Size{3, 7}, Size{257, 40}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const graphics::Image picture = mixedPicture(size.width, size.height);
    const auto file = PngEncoder::encodeToMemory(picture);
    ASSERT_TRUE(file);
    // One filter byte precedes each row's pixels: 257 pixels make 1029 bytes.
    const size_t stride = size_t(size.width) * 4 + 1;
    const auto rows = inflatedRows(*file, stride * size_t(size.height));
    ASSERT_EQ(rows.size(), stride * size_t(size.height));
    std::vector<uint8_t> types;
    for (size_t at = 0; at < rows.size(); at += stride) types.push_back(rows[at]);
    EXPECT_EQ(types, expectedFilterTypes(picture));
    // Only the tallest picture has enough rows to expect variety; without it, an encoder stuck on
    // one filter could go unnoticed.
    if (size.height >= 40) {
      EXPECT_GE(std::set<uint8_t>(types.begin(), types.end()).size(), 3u)
          << "the picture makes several filters win";
    }
  }
}

TEST(PngEncoder, TheBytesDoNotDependOnTheNumberOfCores) {
  const graphics::Image picture = mixedPicture(700, 1200);
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  const auto alone = PngEncoder::encodeToMemory(picture);
  // The thread count is global to OpenCV, so it is restored before any assertion can leave the
  // test early.
  cv::setNumThreads(threads);
  const auto together = PngEncoder::encodeToMemory(picture);
  ASSERT_TRUE(alone && together);
  EXPECT_EQ(*alone, *together);
}

TEST(PngEncoder, ARefusingSinkOrAnEmptyImageFails) {
  const graphics::Image picture = imagetest::noise(16, 16);
  size_t calls = 0;
  // Accepts three writes and refuses the fourth. A count of exactly 4 shows both that the encoder
  // got that far and that it stopped there.
  EXPECT_FALSE(PngEncoder::encode(picture, [&calls](std::span<const uint8_t>) { return ++calls < 4; }));
  EXPECT_EQ(calls, 4u) << "nothing more is written once the sink refuses";
  EXPECT_FALSE(PngEncoder::encodeToMemory(graphics::Image()));
}

}  // namespace
