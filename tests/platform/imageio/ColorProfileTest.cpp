// Pictures tagged with a wide-gamut profile come in as sRGB: the decoded
// pixels are Little CMS's perceptual transform of the stored ones. The P3
// profile is made here with Little CMS; sRGB-tagged and broken profiles
// leave the stored values alone.

#include "ImageTestPictures.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ColorProfile.h"
#include "platform/imageio/HeifCodec.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/JpegEncoder.h"
#include "platform/imageio/RasterCodec.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace plat;
using namespace plat::imageio;
using plat::graphics::Image;

namespace {

using Bytes = std::vector<uint8_t>;

struct ProfileClose {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfilePtr = std::unique_ptr<void, ProfileClose>;

Bytes savedProfile(const ProfilePtr& profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile.get(), nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
  return bytes;
}

// Display P3: the DCI-P3 primaries, the D65 white and the sRGB tone curve.
ProfilePtr displayP3() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  ProfilePtr profile(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  return profile;
}

Bytes displayP3Bytes() {
  return savedProfile(displayP3());
}

// What Little CMS makes of P3 pixels in sRGB, perceptual, alpha kept, with
// the profile as the file carries it (its numbers rounded to the format's).
Image expectedFromP3(const Image& stored) {
  const Bytes bytes = displayP3Bytes();
  const ProfilePtr p3(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  const ProfilePtr srgb(cmsCreate_sRGBProfile());
  cmsHTRANSFORM transform = cmsCreateTransform(p3.get(), TYPE_RGBA_8, srgb.get(), TYPE_RGBA_8,
                                               INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
  Image expected = stored;
  cmsDoTransform(transform, stored.pixels().data(), expected.mutablePixels().data(),
                 cmsUInt32Number(stored.pixelWidth() * stored.pixelHeight()));
  cmsDeleteTransform(transform);
  return expected;
}

// Saturated ramps, where P3 and sRGB differ most, and greys, where they agree.
Image ramps() {
  Image image(48, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 48; ++x) {
      const auto level = uint8_t(x * 255 / 47);
      const graphics::Rgba8 colours[] = {{level, 0, 0, 255},    {0, level, 0, 255},
                                         {0, 0, level, 255},    {level, level, level, 255},
                                         {255, level, 40, 200}, {level, 255, uint8_t(255 - level), 255},
                                         {30, 90, level, 128},  {level, 128, 10, 255}};
      image.setPixelAt(x, y, colours[y]);
    }
  return image;
}

uint32_t crcOf(const uint8_t* bytes, size_t length) {
  return uint32_t(crc32(0L, bytes, uInt(length)));
}

// An iCCP chunk right after IHDR, the profile deflated as the format asks.
Bytes pngWithProfile(Bytes png, const Bytes& profile) {
  Bytes compressed(compressBound(uLong(profile.size())));
  uLongf compressedSize = uLongf(compressed.size());
  compress2(compressed.data(), &compressedSize, profile.data(), uLong(profile.size()), 9);
  compressed.resize(compressedSize);
  Bytes chunk{'i', 'C', 'C', 'P', 'P', '3', 0, 0};
  chunk.insert(chunk.end(), compressed.begin(), compressed.end());
  const uint32_t length = uint32_t(chunk.size() - 4);
  const uint32_t crc = crcOf(chunk.data(), chunk.size());
  Bytes framed{uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  framed.insert(framed.end(), chunk.begin(), chunk.end());
  for (int shift = 24; shift >= 0; shift -= 8) framed.push_back(uint8_t(crc >> shift));
  png.insert(png.begin() + 33, framed.begin(), framed.end());
  return png;
}

Bytes jpegWithProfile(const Image& image, const Bytes& profile) {
  JpegEncoder::FileTags tags;
  tags.iccProfile = profile;
  Bytes bytes;
  const JpegEncoder::Sink append = [&bytes](std::span<const uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
  };
  EXPECT_TRUE(JpegEncoder::encode(image, 0.9, {}, append, tags));
  return bytes;
}

Image decoded(const Bytes& file) {
  auto source = ImageSource::createWithData(file);
  EXPECT_TRUE(source);
  auto image = source ? source->createImage() : std::nullopt;
  EXPECT_TRUE(image);
  return image ? *image : Image();
}

// The values the file stores, before any colour management.
Image storedValues(const Bytes& file, ImageFormat format) {
  auto image = RasterCodec::decode(file, format);
  EXPECT_TRUE(image);
  return image ? *image : Image();
}

int largestDifference(const Image& a, const Image& b) {
  int largest = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i)
    largest = std::max(largest, std::abs(int(a.pixels()[i]) - int(b.pixels()[i])));
  return largest;
}

// ---- HEIC colour described by an nclx box ----

// H.273 code points of the colour primaries and transfer characteristics.
enum NclxPrimaries : uint16_t {
  kBT709 = 1,
  kUnspecifiedPrimaries = 2,
  kBT2020 = 9,
  kDisplayP3 = 12,
  kEBU = 22
};
enum NclxTransfer : uint16_t {
  kBT709Curve = 1,
  kUnspecifiedCurve = 2,
  kGamma22 = 4,
  kLinear = 8,
  kSRGBCurve = 13,
  kPQ = 16
};

// The file with every nclx colour box's primaries and transfer codes
// replaced; its matrix and range stay, so the stored values stay too.
Bytes heicWithNclx(Bytes heic, uint16_t primaries, uint16_t transfer) {
  constexpr std::string_view kBox = "colrnclx";
  int boxes = 0;
  for (auto at = std::search(heic.begin(), heic.end(), kBox.begin(), kBox.end()); at != heic.end();
       at = std::search(at + 1, heic.end(), kBox.begin(), kBox.end())) {
    const auto fields = at + std::ptrdiff_t(kBox.size());
    fields[0] = uint8_t(primaries >> 8);
    fields[1] = uint8_t(primaries);
    fields[2] = uint8_t(transfer >> 8);
    fields[3] = uint8_t(transfer);
    ++boxes;
  }
  EXPECT_GT(boxes, 0) << "our encoder tags its files with an nclx box";
  return heic;
}

// The conversion into sRGB written out with the plain formulas: the stored
// value through the file's curve into linear light, through its primaries
// into XYZ, back out through sRGB's (all with the D65 white, so no white
// adaptation), clipped and through the sRGB curve.
using Matrix = std::array<std::array<double, 3>, 3>;

Matrix inverse(const Matrix& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  return r;
}

std::array<double, 3> times(const Matrix& m, const std::array<double, 3>& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Matrix rgbToXyz(uint16_t primaries) {
  const std::array<std::array<double, 2>, 3> xy =
      primaries == kDisplayP3
          ? std::array<std::array<double, 2>, 3>{{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}}
      : primaries == kBT2020
          ? std::array<std::array<double, 2>, 3>{{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}}
          : std::array<std::array<double, 2>, 3>{{{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}}};
  Matrix m{};
  for (int c = 0; c < 3; ++c) {
    m[0][c] = xy[c][0] / xy[c][1];
    m[1][c] = 1.0;
    m[2][c] = (1.0 - xy[c][0] - xy[c][1]) / xy[c][1];
  }
  const std::array<double, 3> white{0.3127 / 0.3290, 1.0, (1.0 - 0.3127 - 0.3290) / 0.3290};
  const auto scale = times(inverse(m), white);
  for (auto& row : m)
    for (int c = 0; c < 3; ++c) row[c] *= scale[c];
  return m;
}

double linearLight(uint16_t transfer, double v) {
  switch (transfer) {
    case kBT709Curve:
      return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
    case kGamma22:
      return std::pow(v, 2.2);
    case kLinear:
      return v;
    default:
      return v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
}

double sRGBCoded(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

Image plainConversion(const Image& stored, uint16_t primaries, uint16_t transfer) {
  Matrix toSRGB{};
  const Matrix toXyz = rgbToXyz(primaries);
  const Matrix fromXyz = inverse(rgbToXyz(kBT709));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) toSRGB[i][j] += fromXyz[i][k] * toXyz[k][j];
  Image converted = stored;
  auto pixels = converted.mutablePixels();
  for (size_t i = 0; i < pixels.size(); i += 4) {
    std::array<double, 3> rgb{};
    for (size_t c = 0; c < 3; ++c) rgb[c] = linearLight(transfer, pixels[i + c] / 255.0);
    rgb = times(toSRGB, rgb);
    for (size_t c = 0; c < 3; ++c) pixels[i + c] = uint8_t(std::lround(sRGBCoded(rgb[c]) * 255.0));
  }
  return converted;
}

// Every log line while it lives.
class LogLines {
 public:
  LogLines() {
    setLogSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~LogLines() { setLogSink({}); }
  std::vector<std::string> lines;
};

}  // namespace

TEST(ColorProfile, P3TaggedPicturesDecodeToLittleCmsTransform) {
  const Image picture = ramps();
  const Bytes p3 = displayP3Bytes();
  const auto png = RasterCodec::encode(picture, ImageFormat::Png, 1.0);
  ASSERT_TRUE(png);
  const struct {
    const char* label;
    Bytes file;
    ImageFormat format;
  } cases[] = {
      {"PNG iCCP", pngWithProfile(*png, p3), ImageFormat::Png},
      {"JPEG APP2", jpegWithProfile(picture, p3), ImageFormat::Jpeg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Image stored = storedValues(c.file, c.format);
    const Image expected = expectedFromP3(stored);
    ASSERT_GT(largestDifference(stored, expected), 20) << "the fixture must show the conversion";
    EXPECT_EQ(decoded(c.file), expected);
  }
}

TEST(ColorProfile, SRGBAndBrokenProfilesKeepTheStoredValues) {
  const Image picture = ramps();
  const auto png = RasterCodec::encode(picture, ImageFormat::Png, 1.0);
  ASSERT_TRUE(png);
  // Little CMS's own sRGB, and one built from the sRGB primaries by hand:
  // both describe sRGB, whatever their bytes.
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const Bytes handMade = savedProfile(ProfilePtr(cmsCreateRGBProfile(&white, &primaries, curves)));
  cmsFreeToneCurve(curve);
  const Bytes broken(600, 0x42);
  const struct {
    const char* label;
    Bytes profile;
  } cases[] = {{"Little CMS sRGB", ColorProfile::sRGB().bytes()},
               {"hand-made sRGB", handMade},
               {"not a profile", broken}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decoded(pngWithProfile(*png, c.profile)), picture);
  }
  ASSERT_TRUE(ColorProfile::sRGB().isSRGB());
  EXPECT_FALSE(ColorProfile::fromBytes(displayP3Bytes())->isSRGB());
}

// Stored layer colour is decoded in place only when no conversion is due.
TEST(ColorProfile, DecodingIntoPixelsLeavesTaggedPicturesToTheGeneralPath) {
  const Image picture = imagetest::quadrants(16, 8);
  std::vector<uint8_t> rgba(16 * 8 * 4, 7);
  EXPECT_FALSE(RasterCodec::decodeColourInto(jpegWithProfile(picture, displayP3Bytes()), ImageFormat::Jpeg,
                                             16, 8, rgba));
  EXPECT_EQ(rgba, std::vector<uint8_t>(16 * 8 * 4, 7)) << "untouched";
  EXPECT_TRUE(RasterCodec::decodeColourInto(jpegWithProfile(picture, ColorProfile::sRGB().bytes()),
                                            ImageFormat::Jpeg, 16, 8, rgba));
}

// Colour described by an nclx box instead of a profile, as phones and
// libheif-based encoders write it, is converted as a profile would be.
// The files are our encoder's, their nclx codes changed.
TEST(ColorProfile, HeicColourDescribedByNclxIsConvertedAsAProfileWouldBe) {
  if (!HeifCodec::canEncode()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  const auto heic = HeifCodec::encode(ramps(), 1.0, {});
  ASSERT_TRUE(heic);
  const auto stored = HeifCodec::decode(*heic);
  ASSERT_TRUE(stored);
  EXPECT_EQ(decoded(heicWithNclx(*heic, kDisplayP3, kSRGBCurve)), expectedFromP3(*stored));
  for (const uint16_t primaries : {kBT709, kDisplayP3, kBT2020}) {
    for (const uint16_t transfer : {kSRGBCurve, kBT709Curve, kGamma22, kLinear}) {
      if (primaries == kBT709 && transfer == kSRGBCurve) continue;
      SCOPED_TRACE(testing::Message() << "primaries " << primaries << ", transfer " << transfer);
      const Image expected = plainConversion(*stored, primaries, transfer);
      ASSERT_GT(largestDifference(*stored, expected), 5) << "the fixture must show the conversion";
      EXPECT_LE(largestDifference(decoded(heicWithNclx(*heic, primaries, transfer)), expected), 1)
          << "largest change " << largestDifference(*stored, expected);
    }
  }
  // sRGB itself, said outright or left unspecified, keeps the stored values
  // exactly; a description not known is logged and taken as sRGB.
  const struct {
    const char* label;
    uint16_t primaries;
    uint16_t transfer;
    bool logged;
  } cases[] = {{"sRGB", kBT709, kSRGBCurve, false},
               {"unspecified", kUnspecifiedPrimaries, kUnspecifiedCurve, false},
               {"EBU primaries", kEBU, kSRGBCurve, true},
               {"PQ curve", kBT709, kPQ, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes file = heicWithNclx(*heic, c.primaries, c.transfer);
    LogLines log;
    EXPECT_EQ(decoded(file), *stored);
    const auto mentions = std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
      return line.find(fmt::format("primaries {} and transfer characteristics {}", c.primaries,
                                   c.transfer)) != std::string::npos;
    });
    EXPECT_EQ(mentions > 0, c.logged);
  }
}

// A P3 green comes in as the sRGB green Little CMS makes of it (the coder
// stores (0, 204, 0) within a level).
TEST(ColorProfile, HeicP3GreenBecomesLittleCmsSRGBGreen) {
  if (!HeifCodec::canEncode()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  Image flat(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) flat.setPixelAt(x, y, {0, 204, 0, 255});
  const auto heic = HeifCodec::encode(flat, 1.0, {});
  ASSERT_TRUE(heic);
  const auto stored = HeifCodec::decode(*heic);
  ASSERT_TRUE(stored);
  ASSERT_LE(largestDifference(*stored, flat), 1);
  const Image green = decoded(heicWithNclx(*heic, kDisplayP3, kSRGBCurve));
  const graphics::Rgba8 expected = expectedFromP3(*stored).pixelAt(16, 16);
  EXPECT_EQ(green.pixelAt(16, 16), expected);
  EXPECT_EQ(expected.r, 0);
  EXPECT_GT(expected.g, 204);
  EXPECT_EQ(expected.b, 0);
  EXPECT_EQ(expected.a, 255);
}
