/*
 * Checks what the image writers store by reading it back. Most tests give a picture and a property
 * dictionary to an ImageDestination, finalize it to bytes or a file, open the result as an
 * ImageSource and compare properties, orientation and pixels. The parameterized tests do this for
 * each type the build can write, while the others pin down the rules of one format or one kind of
 * value. A few go below that path and look at JPEG header bytes, call the encoder or raster codec
 * directly, or feed hand-built EXIF to the metadata codec. Images must be added before finalizing.
 */
#include "ImageTestPictures.h"
#include "platform/imageio/ColorProfile.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/JpegEncoder.h"
#include "platform/imageio/MetadataCodec.h"
#include "platform/imageio/RasterCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plat;
using namespace plat::imageio;
using namespace imagetest;

namespace {

// The metadata a photo brings along, as the export code hands it over.
Value photoMetadata() {
  Value properties = Value::dictionary();
  properties["Orientation"] = 6;
  // The orientation is given here and at the top level with the same value, so the two places
  // cannot contradict each other.
  properties["{TIFF}"] = Value::dictionary({{"Make", "Camerica"},
                                            {"Model", "Pocket 7"},
                                            {"Software", "Vorandel X 1.0 (5)"},
                                            {"Orientation", 6},
                                            {"DateTime", "2024:05:06 07:08:09"}});
  // The fractional values are short fractions that EXIF rationals hold exactly: 0.008 is 1/125,
  // 1.8 is 9/5 and -1.25 is -5/4. That is why the tests can compare them as doubles without a wide
  // tolerance. The negative one needs a signed field.
  properties["{EXIF}"] = Value::dictionary({{"ExposureTime", 0.008},
                                            {"FNumber", 1.8},
                                            {"ISOSpeedRatings", Value::array({64})},
                                            {"ExifVersion", Value::array({2, 3, 2})},
                                            {"DateTimeOriginal", "2024:05:06 07:08:09"},
                                            {"Flash", 16},
                                            {"FocalLength", 4.2},
                                            {"BrightnessValue", -1.25},
                                            {"LensModel", "Back camera 4.2mm f/1.8"}});
  // Coordinates are decimal degrees beside a hemisphere letter, while EXIF stores degrees, minutes
  // and seconds: 48.8583 becomes 48 degrees, 51 minutes and 29.88 seconds.
  properties["{GPS}"] = Value::dictionary({{"Latitude", 48.8583},
                                           {"LatitudeRef", "N"},
                                           {"Longitude", 2.2945},
                                           {"LongitudeRef", "E"},
                                           {"Altitude", 35.5},
                                           {"AltitudeRef", 0},
                                           {"TimeStamp", "10:15:30"}});
  // Keywords and Byline are lists, and "été" checks that text outside ASCII survives. The empty
  // Headline is there to be left out.
  properties["{IPTC}"] = Value::dictionary({{"City", "Paris"},
                                            {"Keywords", Value::array({"tower", "iron", "été"})},
                                            {"Caption/Abstract", "Seen from the river"},
                                            {"Byline", Value::array({"A. Photographer"})},
                                            {"DateCreated", "20240506"},
                                            {"Headline", ""}});
  return properties;
}

// HEIC is in the list only where an encoder for it is present, so the number of parameterized
// tests depends on the machine.
std::vector<std::string> writableTypes() {
  return ImageDestination::writableTypes();
}

// Encodes the picture and opens the result again from its bytes alone. The result is empty when
// the type cannot be written, when encoding fails or when the bytes cannot be read back, so a
// caller's one ASSERT_TRUE covers all three. The default quality of 1.0 keeps the losses of JPEG
// and HEIC small enough for the colour checks.
std::optional<ImageSource> roundTrip(std::string_view type, const graphics::Image& image,
                                     const Value& properties, double quality = 1.0) {
  auto destination = ImageDestination::create(type, quality);
  if (!destination) return std::nullopt;
  destination->addImage(image, properties);
  auto bytes = destination->finalize();
  if (!bytes) return std::nullopt;
  return ImageSource::createWithData(std::move(*bytes));
}

// The parameter is the type identifier. Because the values come from the writer's own list, a
// newly writable type is tested without any change here.
class WritableTypeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WritableTypeTest, MetadataSurvivesTheRoundTrip) {
  const auto source = roundTrip(GetParam(), quadrants(64, 48), photoMetadata());
  ASSERT_TRUE(source);
  // The reader was given only bytes and no type, so this shows that it recognises the format from
  // the content.
  EXPECT_EQ(source->type(), GetParam());
  const Value& read = source->properties();

  EXPECT_EQ(read["Orientation"].asInt(), 6);
  EXPECT_EQ(source->orientation(), 6);
  EXPECT_EQ(read["{TIFF}"]["Make"].asString(), "Camerica");
  EXPECT_EQ(read["{TIFF}"]["Software"].asString(), "Vorandel X 1.0 (5)");
  EXPECT_EQ(read["{TIFF}"]["DateTime"].asString(), "2024:05:06 07:08:09");

  const Value& exif = read["{EXIF}"];
  EXPECT_DOUBLE_EQ(exif["ExposureTime"].asDouble(), 0.008);
  EXPECT_DOUBLE_EQ(exif["FNumber"].asDouble(), 1.8);
  EXPECT_DOUBLE_EQ(exif["BrightnessValue"].asDouble(), -1.25);
  EXPECT_EQ(exif["ISOSpeedRatings"], Value::array({64}));
  EXPECT_EQ(exif["ExifVersion"], Value::array({2, 3, 2}));
  EXPECT_EQ(exif["Flash"].asInt(), 16);
  EXPECT_EQ(exif["LensModel"].asString(), "Back camera 4.2mm f/1.8");

  const Value& gps = read["{GPS}"];
  // The way through degrees, minutes and seconds rounds a little. One millionth of a degree is
  // 0.0036 seconds of arc.
  EXPECT_NEAR(gps["Latitude"].asDouble(), 48.8583, 1e-6);
  EXPECT_NEAR(gps["Longitude"].asDouble(), 2.2945, 1e-6);
  EXPECT_EQ(gps["LatitudeRef"].asString(), "N");
  EXPECT_EQ(gps["LongitudeRef"].asString(), "E");
  EXPECT_DOUBLE_EQ(gps["Altitude"].asDouble(), 35.5);
  EXPECT_EQ(gps["TimeStamp"].asString(), "10:15:30");

  const Value& iptc = read["{IPTC}"];
  EXPECT_EQ(iptc["City"].asString(), "Paris");
  // Arrays compare element by element, so the order of the keywords must survive as well.
  EXPECT_EQ(iptc["Keywords"], Value::array({"tower", "iron", "été"}));
  EXPECT_EQ(iptc["Caption/Abstract"].asString(), "Seen from the river");
  EXPECT_EQ(iptc["Byline"], Value::array({"A. Photographer"}));
  EXPECT_EQ(iptc["DateCreated"].asString(), "20240506");
  EXPECT_FALSE(iptc.contains("Headline")) << "empty placeholders are not written";
}

// Orientation is only a tag: the file keeps its 64x48 pixels as they were given, and turning them
// is left to createUprightImage.
TEST_P(WritableTypeTest, PixelsSurviveAndOrientationIsAppliedOnRequest) {
  const auto source = roundTrip(GetParam(), quadrants(64, 48), Value::dictionary({{"Orientation", 6}}));
  ASSERT_TRUE(source);
  EXPECT_EQ(source->pixelWidth(), 64);
  EXPECT_EQ(source->pixelHeight(), 48);
  EXPECT_EQ(source->properties()["PixelWidth"].asInt(), 64);
  EXPECT_EQ(source->properties()["ColorModel"].asString(), "RGB");
  EXPECT_EQ(source->properties()["Depth"].asInt(), 8);

  const auto stored = source->createImage();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->orientation(), graphics::Orientation::Right);
  // The tolerance of 12 leaves room for lossy coding, and the centre of a quadrant lies away from
  // the colour edges, where the losses are greatest.
  EXPECT_TRUE(near(quadrantCentre(*stored, 0), kRed, 12));

  // Orientation 6: the stored top-left ends up top-right once upright.
  const auto upright = source->createUprightImage();
  ASSERT_TRUE(upright);
  // A quarter turn swaps the sides, so 64x48 becomes 48x64.
  EXPECT_EQ(upright->pixelWidth(), 48);
  EXPECT_EQ(upright->pixelHeight(), 64);
  EXPECT_TRUE(near(quadrantCentre(*upright, 1), kRed, 12));
  // Quadrants count from the top left, row by row. The clockwise turn brings the stored bottom
  // left (blue) to the top left and the stored top right (green) to the bottom right; checking
  // three corners tells a turn from a mirror image.
  EXPECT_TRUE(near(quadrantCentre(*upright, 0), kBlue, 12));
  EXPECT_TRUE(near(quadrantCentre(*upright, 3), kGreen, 12));
}

INSTANTIATE_TEST_SUITE_P(Types, WritableTypeTest, ::testing::ValuesIn(writableTypes()),
                         [](const auto& testInfo) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "public.jpeg" becomes "public_jpeg". The cast matters
                           // because isalnum is undefined for negative char values.
                           std::string name = testInfo.param;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// PNG is lossless, so the bytes of all four channels must match. A detour through premultiplied
// alpha would round the colours of translucent pixels and fail here.
TEST(ImageRoundTrip, PngKeepsEveryPixelAndStraightAlpha) {
  const graphics::Image original = noise(23, 17);
  const auto source = roundTrip(kTypePng, original, Value::dictionary());
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->properties()["HasAlpha"].asBool());
  const auto decoded = source->createImage();
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(std::equal(original.pixels().begin(), original.pixels().end(), decoded->pixels().begin(),
                         decoded->pixels().end()));
}

// Noise is hard to compress, so the quality setting shows clearly in the file size.
TEST(ImageRoundTrip, JpegDropsAlphaAndQualityChangesSize) {
  const graphics::Image picture = noise(64, 64);
  auto low = ImageDestination::create(kTypeJpeg, 0.2);
  auto high = ImageDestination::create(kTypeJpeg, 0.99);
  ASSERT_TRUE(low && high);
  low->addImage(picture);
  high->addImage(picture);
  const auto lowBytes = low->finalize();
  const auto highBytes = high->finalize();
  ASSERT_TRUE(lowBytes && highBytes);
  EXPECT_LT(lowBytes->size(), highBytes->size());

  const auto source = ImageSource::createWithData(*highBytes);
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->properties()["HasAlpha"].asBool());
  const auto decoded = source->createImage();
  ASSERT_TRUE(decoded);
  // JPEG has no alpha channel, so the reader has to fill in opaque.
  EXPECT_EQ(decoded->pixelAt(5, 5).a, 255);
}

// Layers are encoded straight from their straight-alpha pixels; the file
// must be the one the opaque picture gives, whatever the alpha was.
TEST(ImageRoundTrip, JpegFromPixelsIgnoresTheirAlpha) {
  // Neither 67 nor 45 is a multiple of 8, so the blocks at the right and bottom edges are only
  // partly covered and their padding is compared too.
  graphics::Image translucent = noise(67, 45);
  auto rgba = translucent.mutablePixels();
  // The cast wraps, giving alphas of 21, 49, 77 and so on up to 245, then 17. Neighbouring pixels
  // therefore differ widely in alpha.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = uint8_t(i * 7);
  // Copied after the alphas were changed, so the two pictures share every colour and differ only
  // in alpha.
  graphics::Image opaque = translucent;
  auto opaqueRgba = opaque.mutablePixels();
  for (size_t i = 3; i < opaqueRgba.size(); i += 4) opaqueRgba[i] = 255;
  auto destination = ImageDestination::create(kTypeJpeg, 0.8);
  ASSERT_TRUE(destination);
  destination->addImage(opaque);
  const auto expected = destination->finalize();
  ASSERT_TRUE(expected);

  std::vector<uint8_t> streamed;
  const JpegEncoder::Pixels pixels{translucent.pixelWidth(), translucent.pixelHeight(), translucent.pixels()};
  // An export is tagged sRGB; so is this file, to compare them whole.
  const JpegEncoder::FileTags tags{.iccProfile = ColorProfile::sRGB().bytes()};
  // The encoder hands the file over in chunks, and the callback returns true to let it go on.
  // Quality and metadata must match those of the destination above, or the comparison of whole
  // files means nothing.
  ASSERT_TRUE(JpegEncoder::encode(
      pixels, 0.8, {},
      [&streamed](std::span<const uint8_t> chunk) {
        streamed.insert(streamed.end(), chunk.begin(), chunk.end());
        return true;
      },
      tags));
  EXPECT_EQ(streamed, *expected);
  // One row more than the pixels cover: 67 x 46 x 4 is 12328 bytes, but only 12060 are there. The
  // encoder must refuse instead of reading past the end.
  const JpegEncoder::Pixels tooFew{translucent.pixelWidth(), translucent.pixelHeight() + 1,
                                   translucent.pixels()};
  EXPECT_FALSE(JpegEncoder::encode(tooFew, 0.8, {}, [](std::span<const uint8_t>) { return true; }));
}

TEST(ImageRoundTrip, HeicKeepsAlpha) {
  if (!ImageDestination::canWriteHeic()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  const graphics::Image halfTransparent = quadrants(64, 48, 128);
  graphics::Image picture = halfTransparent;
  // One fully transparent corner pixel keeps the alpha from being uniform. It lies far from the
  // quadrant centres checked below.
  picture.setPixelAt(0, 0, Rgba8{0, 0, 0, 0});
  const auto source = roundTrip(kTypeHeic, picture, Value::dictionary(), 1.0);
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->properties()["HasAlpha"].asBool());
  const auto decoded = source->createImage();
  ASSERT_TRUE(decoded);
  EXPECT_NEAR(quadrantCentre(*decoded, 0).a, 128, 3);
  // The colour must come back straight: premultiplied white at alpha 128 would read as about 128
  // in each channel and miss the tolerance.
  EXPECT_TRUE(near(quadrantCentre(*decoded, 3), Rgba8{kWhite.r, kWhite.g, kWhite.b, 128}, 12));
}

// Odd sides do not divide into the pixel pairs of subsampled chroma, so any padding the encoder
// adds must not show in the size that is read back.
TEST(ImageRoundTrip, HeicWithOddSizeAndNoMetadata) {
  if (!ImageDestination::canWriteHeic()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  // Value() is not even a dictionary, and the writer has to take it as no metadata at all.
  const auto source = roundTrip(kTypeHeic, quadrants(33, 21), Value(), 0.9);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->pixelWidth(), 33);
  EXPECT_EQ(source->pixelHeight(), 21);
  EXPECT_FALSE(source->properties()["HasAlpha"].asBool());
  // 1 is EXIF's upright orientation, and what a file without any instruction to turn reads as.
  EXPECT_EQ(source->orientation(), 1);
  EXPECT_FALSE(source->properties().contains("{GPS}"));
}

TEST(ImageRoundTrip, ImageOrientationIsWrittenWhenPropertiesNameNone) {
  // Down is a half turn, which EXIF numbers 3. With no orientation in the properties, the image's
  // own is the one written.
  const auto source = roundTrip(kTypeJpeg, quadrants(16, 8).withOrientation(graphics::Orientation::Down),
                                Value::dictionary());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->orientation(), 3);
}

TEST(ImageRoundTrip, DpiTravelsWithTheTopLevelKeys) {
  // Different values for the two directions would reveal a swap of width and height.
  const auto source =
      roundTrip(kTypeJpeg, quadrants(16, 8), Value::dictionary({{"DPIWidth", 300.0}, {"DPIHeight", 150.0}}));
  ASSERT_TRUE(source);
  EXPECT_DOUBLE_EQ(source->properties()["DPIWidth"].asDouble(), 300.0);
  EXPECT_DOUBLE_EQ(source->properties()["DPIHeight"].asDouble(), 150.0);
}

// The JFIF header says the resolution the EXIF block says, in its unit, so
// readers that look at either agree.
TEST(ImageRoundTrip, JfifDensityAgreesWithTheExifResolution) {
  // x and y are the densities expected in the header, which holds whole numbers only, so 118.11
  // becomes 118. The units are numbered differently in the two places: ResolutionUnit 2 (inch) is
  // JFIF 1, and 3 (centimetre) is JFIF 2. Without a resolution, unit 0 with 1 and 1 only says that
  // the pixels are square.
  const struct {
    const char* label;
    Value properties;
    int unit;  // JFIF: 0 aspect only, 1 per inch, 2 per centimetre
    int x;
    int y;
  } cases[] = {
      {"TIFF block",
       Value::dictionary(
           {{"{TIFF}",
             Value::dictionary({{"XResolution", 300.0}, {"YResolution", 240.0}, {"ResolutionUnit", 2}})}}),
       1, 300, 240},
      {"centimetres",
       Value::dictionary(
           {{"{TIFF}",
             Value::dictionary({{"XResolution", 118.11}, {"YResolution", 118.11}, {"ResolutionUnit", 3}})}}),
       2, 118, 118},
      {"top-level DPI", Value::dictionary({{"DPIWidth", 72.0}, {"DPIHeight", 72.0}}), 1, 72, 72},
      {"no resolution", Value::dictionary(), 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto destination = ImageDestination::create(kTypeJpeg, 0.9);
    ASSERT_TRUE(destination);
    destination->addImage(quadrants(16, 8), c.properties);
    const auto bytes = destination->finalize();
    ASSERT_TRUE(bytes);
    // SOI, APP0 marker and length, "JFIF\0", version, then unit and densities.
    ASSERT_GT(bytes->size(), 18u);
    // The explicit length of 5 keeps the zero byte that ends the identifier; without it the string
    // would stop after "JFIF".
    ASSERT_EQ(std::string(bytes->begin() + 6, bytes->begin() + 11), std::string("JFIF\0", 5));
    const auto& b = *bytes;
    // The unit is at offset 13, after 2 bytes of SOI, 4 of marker and length, 5 of identifier and
    // 2 of version. The densities follow with the high byte first: 300 is stored as 1 and 44, and
    // 1 x 256 + 44 gives it back.
    EXPECT_EQ(b[13], c.unit);
    EXPECT_EQ(b[14] << 8 | b[15], c.x);
    EXPECT_EQ(b[16] << 8 | b[17], c.y);
    // Unit 0 gives no physical size, so there is no DPI to compare.
    if (c.unit == 0) continue;
    const auto source = ImageSource::createWithData(*bytes);
    ASSERT_TRUE(source);
    // Properties are in dots per inch, so densities per centimetre are multiplied by 2.54. 118
    // gives 299.72 while the EXIF value 118.11 gives about 300; half a density unit, here 1.27,
    // accepts either source.
    const double perInch = c.unit == 2 ? 2.54 : 1.0;
    EXPECT_NEAR(source->properties()["DPIWidth"].asDouble(), c.x * perInch, 0.5 * perInch);
    EXPECT_NEAR(source->properties()["DPIHeight"].asDouble(), c.y * perInch, 0.5 * perInch);
  }
}

TEST(ImageRoundTrip, ValuesOfTheWrongKindAreLeftOut) {
  Value properties = Value::dictionary();
  // A block that is text instead of a dictionary is dropped as a whole, without failing the
  // export.
  properties["{EXIF}"] = "not a block";
  properties["{MakerApple}"] = Value::dictionary({{"1", 2}});
  // Two entries of the wrong kind stand beside a good one, to show that a bad entry does not take
  // its block with it.
  properties["{TIFF}"] =
      Value::dictionary({{"Orientation", "sideways"}, {"Make", Value::array({1})}, {"Model", "M"}});
  properties["{GPS}"] = Value::dictionary({{"Latitude", Value::dictionary()}, {"Altitude", "12.5"}});
  // A number is not accepted as the city's text, and a list of nothing but empty strings leaves
  // nothing to write. Only Credit remains, which the comparison of the whole block confirms below.
  properties["{IPTC}"] =
      Value::dictionary({{"City", 42}, {"Keywords", Value::array({""})}, {"Credit", "Me"}});
  const auto source = roundTrip(kTypeJpeg, quadrants(16, 8), properties);
  ASSERT_TRUE(source);
  const Value& read = source->properties();
  EXPECT_EQ(source->orientation(), 1);
  EXPECT_EQ(read["{TIFF}"]["Model"].asString(), "M");
  EXPECT_FALSE(read["{TIFF}"].contains("Make"));
  // Nothing usable was given, so no block appears, not even the pixel size and colour space that
  // the writer adds to a real one.
  EXPECT_FALSE(read.contains("{EXIF}"));
  EXPECT_FALSE(read.contains("{MakerApple}"));
  EXPECT_FALSE(read["{GPS}"].contains("Latitude"));
  EXPECT_DOUBLE_EQ(read["{GPS}"]["Altitude"].asDouble(), 12.5) << "numeric text counts as a number";
  EXPECT_EQ(read["{IPTC}"], Value::dictionary({{"Credit", "Me"}}));
}

// What a project package's "metadata" file may carry: numbers no EXIF field
// holds are dropped (each with a log line), and the rest is written.
TEST(ImageRoundTrip, NumbersNoExifFieldHoldsAreLeftOut) {
  const double infinity = std::numeric_limits<double>::infinity();
  Value properties = Value::dictionary();
  // Each bad entry fails in its own way: infinite, not a number, or beyond 32 bits (5e9 is above
  // 2147483647 and -3e9 below -2147483648). Converting such a double to an integer is undefined in
  // C++, so the range has to be checked before the conversion. Flash and FocalLength are ordinary
  // values that must survive.
  properties["{EXIF}"] = Value::dictionary({{"ExposureTime", infinity},
                                            {"FNumber", "nan"},
                                            {"BrightnessValue", 5e9},
                                            {"PixelXDimension", 1e300},
                                            {"PixelYDimension", -3e9},
                                            {"ISOSpeedRatings", Value::array({1e19})},
                                            {"Flash", 16},
                                            {"FocalLength", 4.2}});
  // "1e400" is numeric text too large for a double, and the hour of the time stamp does not fit 32
  // bits.
  properties["{GPS}"] = Value::dictionary({{"Latitude", 1e300},
                                           {"Longitude", -infinity},
                                           {"Altitude", "1e400"},
                                           {"TimeStamp", "99999999999:00:00"},
                                           {"DateStamp", "2024:05:06"}});
  const auto source = roundTrip(kTypeJpeg, quadrants(16, 8), properties);
  ASSERT_TRUE(source);
  // The whole block is compared, so a rejected entry left behind in any form would fail.
  // ColorSpace 1 was not given either; the writer adds it for sRGB.
  const Value& exif = source->properties()["{EXIF}"];
  // The pixel size is the picture's own, written in place of the one given.
  EXPECT_EQ(exif, Value::dictionary({{"Flash", 16},
                                     {"FocalLength", 4.2},
                                     {"ColorSpace", 1},
                                     {"PixelXDimension", 16},
                                     {"PixelYDimension", 8}}));
  const Value& gps = source->properties()["{GPS}"];
  EXPECT_FALSE(gps.contains("Latitude"));
  EXPECT_FALSE(gps.contains("Longitude"));
  EXPECT_FALSE(gps.contains("Altitude"));
  EXPECT_FALSE(gps.contains("TimeStamp"));
}

TEST(ImageRoundTrip, GpsTimesAreWrittenOnlyWithinAClock) {
  struct Case {
    const char* text;
    const char* read;  // empty: left out
  };
  // Second 60 is accepted, as in a leap second, and fractions come back with two decimals. A
  // one-digit hour is padded. Hour 24, minute 60, a negative hour, an infinite second and plain
  // text are left out, and so is 2147483648, one more than a signed 32-bit integer holds.
  for (const Case& c : {Case{"23:59:60.5", "23:59:60.50"}, Case{"7:05:09", "07:05:09"}, Case{"24:00:00", ""},
                        Case{"12:60:00", ""}, Case{"-1:00:00", ""}, Case{"12:00:inf", ""},
                        Case{"2147483648:00:00", ""}, Case{"noon", ""}}) {
    SCOPED_TRACE(c.text);
    const auto source = roundTrip(kTypeJpeg, quadrants(16, 8),
                                  Value::dictionary({{"{GPS}", Value::dictionary({{"TimeStamp", c.text}})}}));
    ASSERT_TRUE(source);
    // A missing entry reads as empty text, so one comparison serves both the written and the
    // omitted times.
    EXPECT_EQ(source->properties()["{GPS}"]["TimeStamp"].asString(), c.read);
  }
}

namespace {

// EXIF from its TIFF header: IFD0 points to a GPS IFD holding one time stamp
// of three signed rationals.
std::vector<uint8_t> exifWithGpsTime(std::array<std::pair<int32_t, int32_t>, 3> parts) {
  // The header: "II" for low byte first, the number 42, and the offset 8 at which IFD0 begins. The
  // helpers below write in that same byte order.
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto add16 = [&](uint16_t v) { tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  const auto add32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff.push_back(uint8_t(v >> (8 * i)));
  };
  // An entry takes 12 bytes. The last four hold the value itself, or the offset of the data where
  // it does not fit.
  const auto addEntry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    add16(tag);
    add16(type);
    add32(count);
    add32(value);
  };
  // A directory with one entry takes 2 + 12 + 4 = 18 bytes. IFD0 starts at 8, so the GPS IFD
  // starts at 26 and the data after it at 44; adding an entry to either means changing these
  // offsets.
  add16(1);
  addEntry(0x8825, 4, 1, 26);  // the GPS IFD, right after this one
  add32(0);
  add16(1);
  // Type 10 is the signed rational, which lets the tests pass negative parts. Three of them take
  // 24 bytes, too many for the entry, so it holds their offset.
  addEntry(0x0007, 10, 3, 44);  // the time stamp, right after the GPS IFD
  // A zero in place of the next directory's offset ends the chain.
  add32(0);
  for (const auto& [numerator, denominator] : parts) {
    add32(static_cast<uint32_t>(numerator));
    add32(static_cast<uint32_t>(denominator));
  }
  return tiff;
}

}  // namespace

// Hands the EXIF straight to the metadata codec, because our own writer leaves such times out and
// could not produce a file that holds them.
TEST(ImageRoundTrip, GpsTimesReadOnlyWithinAClock) {
  struct Case {
    std::array<std::pair<int32_t, int32_t>, 3> parts;
    const char* read;
  };
  // INT32_MIN over -1 is 2147483648, which overflows when divided as 32-bit integers, so the
  // reader has to survive the division as well as reject the hour. The other cases are an hour
  // past the day and a negative second.
  for (const Case& c :
       {Case{{{{10, 1}, {15, 1}, {30, 1}}}, "10:15:30"}, Case{{{{INT32_MIN, -1}, {0, 1}, {0, 1}}}, ""},
        Case{{{{25, 1}, {0, 1}, {0, 1}}}, ""}, Case{{{{1, 1}, {2, 1}, {-5, 1}}}, ""}}) {
    SCOPED_TRACE(c.read);
    const Value blocks = MetadataCodec::blocksFromItems(EmbeddedMetadata{exifWithGpsTime(c.parts), {}});
    EXPECT_EQ(blocks["{GPS}"]["TimeStamp"].asString(), c.read);
  }
}

TEST(ImageDestinationTypes, ListsWhatCanBeWritten) {
  const auto types = ImageDestination::writableTypes();
  // The identifiers are spelled out instead of using the constants, so a change to a constant's
  // text would show.
  EXPECT_NE(std::find(types.begin(), types.end(), "public.jpeg"), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), "public.png"), types.end());
  EXPECT_EQ(ImageDestination::canWriteHeic(),
            std::find(types.begin(), types.end(), "public.heic") != types.end());
  // A type that cannot be written gives no destination at all, so callers learn of it before
  // adding an image.
  EXPECT_FALSE(ImageDestination::create("org.webmproject.webp"));
  EXPECT_FALSE(ImageDestination::create("public.tiff"));
  auto destination = ImageDestination::create(kTypePng);
  ASSERT_TRUE(destination);
  EXPECT_FALSE(destination->finalize()) << "nothing added";
}

}  // namespace

namespace {

// Metadata too large for one JPEG marker takes the slower road through a
// rewrite of the encoded file, and still arrives.
TEST(ImageRoundTrip, JpegWithMetadataBeyondOneMarker) {
  // A JPEG marker states its length in 16 bits, two of whose bytes count the length itself, so it
  // carries at most 65533 bytes. The caption alone is longer.
  const std::string caption(70000, 'c');
  auto destination = ImageDestination::create(kTypeJpeg, 0.8);
  ASSERT_TRUE(destination);
  destination->addImage(quadrants(32, 16),
                        Value::dictionary({{"{IPTC}", Value::dictionary({{"Caption/Abstract", caption}})},
                                           {"{TIFF}", Value::dictionary({{"Make", "Camerica"}})}}));
  const auto bytes = destination->finalize();
  ASSERT_TRUE(bytes);
  const auto source = ImageSource::createWithData(*bytes);
  ASSERT_TRUE(source);
  // The small block beside the large one must survive the rewrite too.
  EXPECT_EQ(source->properties()["{TIFF}"]["Make"], Value("Camerica"));
  EXPECT_EQ(source->properties()["{IPTC}"]["Caption/Abstract"].asString().size(), caption.size());
}

// A PNG written to its file keeps every pixel, and the photo's metadata
// when it brings any, whether the image was copied in or shared.
TEST(ImageRoundTrip, PngFileKeepsEveryPixelAndWhateverMetadataItIsGiven) {
  // Held by a shared pointer so that the cases can use both forms of addImage: the pointer itself,
  // or the image it points to.
  const auto original = std::make_shared<const graphics::Image>(noise(61, 47));
  const struct {
    const char* name;
    Value properties;
    // The expected Make. A default Value is what a missing key reads as, so the cases without
    // metadata also check that none was made up.
    Value make;
    bool shared;
  } cases[] = {{"no metadata", Value::dictionary(), Value(), false},
               {"no metadata, shared", Value::dictionary(), Value(), true},
               {"a photo's metadata", photoMetadata(), Value("Camerica"), false}};
  testsupport::TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto destination = ImageDestination::create(kTypePng);
    ASSERT_TRUE(destination);
    if (c.shared) {
      destination->addImage(original, c.properties);
    } else {
      destination->addImage(*original, c.properties);
    }
    // The path is the same in each round, so later cases also have to replace a file that already
    // exists.
    const auto path = folder / "picture.png";
    ASSERT_TRUE(destination->finalizeToFile(path));
    const auto source = ImageSource::createWithFile(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->properties()["{TIFF}"]["Make"], c.make);
    const auto decoded = source->createImage();
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(std::equal(original->pixels().begin(), original->pixels().end(), decoded->pixels().begin(),
                           decoded->pixels().end()));
  }
}

}  // namespace

// Stored colour decoded into a layer's pixels: the general decoder's colour,
// with the given alpha or opaque; anything else is refused untouched.
TEST(ImageRoundTrip, ColourDecodedIntoPixelsTakesTheGivenAlphaOrIsOpaque) {
  // The general decoder provides the reference, so the losses of JPEG cancel out and the colours
  // can be compared exactly.
  constexpr int kWidth = 16;
  constexpr int kHeight = 8;
  const auto jpeg = RasterCodec::encode(noise(kWidth, kHeight), ImageFormat::Jpeg, 0.9);
  ASSERT_TRUE(jpeg);
  const auto general = RasterCodec::decode(*jpeg, ImageFormat::Jpeg);
  ASSERT_TRUE(general);
  std::vector<uint8_t> alpha(size_t(kWidth * kHeight));
  // The 128 pixels get the alphas 1, 3, 5 up to 255. All are different, so an alpha that lands on
  // the wrong pixel is noticed.
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 2 + 1);
  // Filled with 7 so that a write by a refused call shows up in the comparison at the end.
  const std::vector<uint8_t> untouched(alpha.size() * 4, 7);

  for (const bool withAlpha : {true, false}) {
    SCOPED_TRACE(withAlpha ? "with alpha" : "opaque");
    std::vector<uint8_t> rgba = untouched;
    // An empty alpha span asks for an opaque result, while any other must hold one byte per pixel.
    ASSERT_TRUE(RasterCodec::decodeColourWithAlphaInto(*jpeg, ImageFormat::Jpeg, kWidth, kHeight,
                                                       withAlpha ? alpha : std::span<const uint8_t>(), rgba));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = size_t(y * kWidth + x);
        const auto want = general->pixelAt(x, y);
        // The colour has to be the same with and without alpha, so it must not be multiplied by
        // it.
        ASSERT_EQ((Rgba8{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]}),
                  (Rgba8{want.r, want.g, want.b, withAlpha ? alpha[i] : uint8_t(255)}))
            << x << "," << y;
      }
    }
  }

  const auto png = RasterCodec::encode(quadrants(kWidth, kHeight, 128), ImageFormat::Png, 1);
  ASSERT_TRUE(png);
  // The spans only refer to the encoded files and the alpha above, which must outlive the cases.
  struct Refused {
    const char* name;
    std::span<const uint8_t> data;
    ImageFormat format;
    int width;
    int height;
    std::span<const uint8_t> alpha;
  };
  // The swapped sides, 8x16 for 16x8, give the same number of pixels and the same buffer size, so
  // only comparing each side catches them. The PNG brings its own alpha, which would compete with
  // the one given.
  const Refused cases[] = {
      {"alpha of another size", *jpeg, ImageFormat::Jpeg, kWidth, kHeight, std::span(alpha).first(10)},
      {"picture of another size", *jpeg, ImageFormat::Jpeg, kHeight, kWidth, {}},
      {"picture with an alpha of its own", *png, ImageFormat::Png, kWidth, kHeight, alpha},
      {"truncated", std::span(*jpeg).first(jpeg->size() / 2), ImageFormat::Jpeg, kWidth, kHeight, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> rgba = untouched;
    EXPECT_FALSE(RasterCodec::decodeColourWithAlphaInto(c.data, c.format, c.width, c.height, c.alpha, rgba))
        << c.name;
    // This matters most for the truncated file, whose header and first rows may still decode: the
    // caller's pixels must not be left half overwritten.
    EXPECT_EQ(rgba, untouched) << c.name;
  }
}
