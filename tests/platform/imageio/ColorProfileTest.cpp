// Pictures tagged with a wide-gamut profile come in as sRGB: the decoded
// pixels are Little CMS's perceptual transform of the stored ones. The P3
// profile is made here with Little CMS; sRGB-tagged and broken profiles
// leave the stored values alone.

#include "ImageTestPictures.h"
#include "platform/imageio/ColorProfile.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/JpegEncoder.h"
#include "platform/imageio/RasterCodec.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <memory>
#include <string>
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
