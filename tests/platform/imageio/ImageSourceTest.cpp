/*
 * Feeds ImageSource sound and broken image bytes and checks the pixels, type and properties it
 * reports. Most inputs are made on the spot, by ImageDestination or by OpenCV, and some are then
 * cut short or overwritten before being read back. Broken input has to end in no picture and at
 * least one logged problem, while damaged metadata alone must not cost the picture. The last test
 * checks only how a format is told from its first bytes.
 */
#include "ImageTestPictures.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageFormat.h"
#include "platform/imageio/ImageSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <functional>

using namespace plat;
using namespace plat::imageio;
using namespace imagetest;

namespace {

// Returns an empty vector when no destination exists for the type or finalizing fails, so callers
// that index into the result rely on the encode having worked.
std::vector<uint8_t> encoded(std::string_view type, const graphics::Image& image,
                             const Value& properties = {}) {
  auto destination = ImageDestination::create(type);
  if (!destination) return {};
  destination->addImage(image, properties);
  return destination->finalize().value_or(std::vector<uint8_t>{});
}

// Takes its own copy, so the caller's bytes stay whole. An odd length rounds down: 7 bytes become
// 3.
std::vector<uint8_t> firstHalf(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// Keeps the log quiet and lets a test see that failures were reported.
class LogCapture {
 public:
  // The sink holds a pointer to this object, so the capture must stay where it was built until its
  // destructor has run.
  LogCapture() {
    setLogSink([this](LogLevel level, std::string_view) {
      if (level >= LogLevel::Warning) ++problems;
    });
  }
  // Puts an empty sink in place before the counter goes away; a later log call would otherwise
  // write through a dangling pointer.
  ~LogCapture() { setLogSink({}); }
  int problems = 0;
};

// The bytes come from a function so that encoding happens inside the running test, not while the
// suite is being registered.
struct BadInput {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const BadInput& input, std::ostream* stream) {
  *stream << input.name;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, FailsCleanlyWithALogLine) {
  const std::vector<uint8_t> bytes = GetParam().make();
  // Starts after the input is built, so a warning from the encoder cannot be counted as the
  // reader's report.
  LogCapture log;
  const auto source = ImageSource::createWithData(bytes);
  // Either step may turn the input down: creating the source, or decoding the picture from it.
  const bool decoded = source && source->createImage().has_value();
  EXPECT_FALSE(decoded);
  EXPECT_GT(log.problems, 0);
}

std::vector<uint8_t> pngClaimingHugeSize() {
  auto bytes = encoded(kTypePng, quadrants(8, 8));
  // IHDR width and height (big-endian) at offsets 16 and 20: 100000 x 100000.
  for (int offset : {16, 20}) {
    // 0x000186A0 is 65536 + 134 * 256 + 160 = 100000. The offsets follow from the 8-byte signature
    // plus IHDR's 4-byte length and 4-byte type.
    bytes[static_cast<size_t>(offset)] = 0;
    bytes[static_cast<size_t>(offset) + 1] = 0x01;
    bytes[static_cast<size_t>(offset) + 2] = 0x86;
    bytes[static_cast<size_t>(offset) + 3] = 0xA0;
  }
  return bytes;
}

std::vector<uint8_t> pngWithDamagedPixels() {
  auto bytes = encoded(kTypePng, noise(32, 32));
  // Noise hardly compresses, so the middle of the file is pixel data. XOR with a nonzero value is
  // sure to change each of the 16 bytes, and the file keeps its length.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x5A;
  return bytes;
}

std::vector<uint8_t> heicHalf() {
  // Without a HEIC encoder the case still runs, on four bytes too short to be a picture.
  if (!ImageDestination::canWriteHeic()) return {'f', 't', 'y', 'p'};
  return firstHalf(encoded(kTypeHeic, noise(64, 64)));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(BadInput{"Empty", [] { return std::vector<uint8_t>{}; }},
                      BadInput{"NotAnImage",
                               [] { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0, 1, 2}; }},
                      BadInput{"JpegSignatureOnly",
                               [] {
                                 return std::vector<uint8_t>{0xFF, 0xD8, 0xFF};
                               }},
                      BadInput{"TruncatedJpeg", [] { return firstHalf(encoded(kTypeJpeg, noise(64, 64))); }},
                      BadInput{"TruncatedPng", [] { return firstHalf(encoded(kTypePng, noise(64, 64))); }},
                      BadInput{"TruncatedHeic", heicHalf}, BadInput{"DamagedPngPixels", pngWithDamagedPixels},
                      BadInput{"PngClaimingTenGigapixels", pngClaimingHugeSize}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ImageSource, DamagedMetadataStillGivesThePicture) {
  // The Make entry is there to have an EXIF block written; the search below stops the test if
  // there is none.
  auto bytes = encoded(kTypeJpeg, quadrants(16, 16),
                       Value::dictionary({{"{TIFF}", Value::dictionary({{"Make", "X"}})}}));
  // Scramble the EXIF block's TIFF header ("Exif\0\0" then "II*\0").
  const std::string_view marker = "Exif";
  auto found = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(found, bytes.end());
  // Skips the 6 bytes of "Exif\0\0" and overwrites the 8-byte TIFF header: byte order, magic
  // number and offset of the first directory.
  for (auto it = found + 6; it != found + 14; ++it) *it = 0xEE;
  LogCapture log;
  const auto source = ImageSource::createWithData(bytes);
  ASSERT_TRUE(source);
  // With no readable EXIF the orientation falls back to 1, upright.
  EXPECT_EQ(source->orientation(), 1);
  EXPECT_TRUE(source->createImage());
}

TEST(ImageSource, ReadsFilesAndKnowsTheirType) {
  testsupport::TempDir folder;
  const auto path = folder / "picture.png";
  const auto bytes = encoded(kTypePng, quadrants(10, 6));
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto source = ImageSource::createWithFile(path);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->type(), "public.png");
  EXPECT_EQ(source->pixelWidth(), 10);
  EXPECT_EQ(source->pixelHeight(), 6);
  LogCapture log;
  EXPECT_FALSE(ImageSource::createWithFile(folder / "missing.png"));
}

TEST(ImageSource, DecodesWebPWithAlpha) {
  // Mat takes rows first, so this is 20 wide and 12 high, with channels in blue, green, red, alpha
  // order.
  cv::Mat bgra(12, 20, CV_8UC4, cv::Scalar(200, 100, 50, 128));
  std::vector<uint8_t> bytes;
  // OpenCV treats a WebP quality above 100 as lossless, which the exact pixel comparison below
  // needs.
  ASSERT_TRUE(cv::imencode(".webp", bgra, bytes, {cv::IMWRITE_WEBP_QUALITY, 101}));
  const auto source = ImageSource::createWithData(bytes);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->type(), "org.webmproject.webp");
  EXPECT_EQ(source->pixelWidth(), 20);
  EXPECT_EQ(source->pixelHeight(), 12);
  EXPECT_TRUE(source->properties()["HasAlpha"].asBool());
  const auto image = source->createImage();
  ASSERT_TRUE(image);
  // Red and blue swap places from the BGRA input, and colour stays unmultiplied: red is 50, not
  // the 25 that alpha 128 would make of it.
  EXPECT_EQ(image->pixelAt(3, 3), (graphics::Rgba8{50, 100, 200, 128}));
}

TEST(ImageSource, DescribesGreyAndSixteenBitPng) {
  cv::Mat grey16(4, 6, CV_16UC1, cv::Scalar(65535));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(cv::imencode(".png", grey16, bytes));
  const auto source = ImageSource::createWithData(bytes);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->properties()["ColorModel"].asString(), "Gray");
  EXPECT_EQ(source->properties()["Depth"].asInt(), 16);
  EXPECT_FALSE(source->properties()["HasAlpha"].asBool());
  // The test sets no resolution, so this is the default.
  EXPECT_DOUBLE_EQ(source->properties()["DPIWidth"].asDouble(), 72.0);
  const auto image = source->createImage();
  ASSERT_TRUE(image);
  // The 16-bit 65535 scales to 255, the grey fills all three colour channels, and the missing
  // alpha reads as opaque.
  EXPECT_EQ(image->pixelAt(0, 0), (graphics::Rgba8{255, 255, 255, 255}));
}

TEST(ImageSource, UprightImageCanBeLimitedInSize) {
  const auto source = ImageSource::createWithData(
      encoded(kTypePng, quadrants(40, 20), Value::dictionary({{"Orientation", 8}})));
  ASSERT_TRUE(source);
  // Orientation 8 turns the stored 40x20 into 20x40, and limiting the longer side to 10 gives
  // 5x10. The turn is now in the pixels, so the result must report Up.
  const auto small = source->createUprightImage(10);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixelWidth(), 5);
  EXPECT_EQ(small->pixelHeight(), 10);
  EXPECT_EQ(small->orientation(), graphics::Orientation::Up);
  // Orientation 8: the stored top-left ends up bottom-left.
  EXPECT_TRUE(near(quadrantCentre(*small, 2), kRed, 30));
}

TEST(ImageFormatSniffing, NamesFormatsByTheirLeadingBytes) {
  EXPECT_EQ(sniffFormat(encoded(kTypeJpeg, quadrants(4, 4))), ImageFormat::Jpeg);
  EXPECT_EQ(sniffFormat(encoded(kTypePng, quadrants(4, 4))), ImageFormat::Png);
  const std::vector<uint8_t> heif{0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'};
  EXPECT_EQ(sniffFormat(heif), ImageFormat::Heic);
  // Differs from the bytes above only in the brand after "ftyp", so the container's marker alone
  // must not pass for a picture.
  const std::vector<uint8_t> mp4{0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'};
  EXPECT_FALSE(sniffFormat(mp4));
}

}  // namespace
