// The normalised dictionary written into exported JPEG and HEIC files and
// read back: upright, stamped, IPTC and GPS kept, maker data gone, and the
// size of the image actually written.

#include <gtest/gtest.h>

#include "io/export/oZMetadata.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "support/TempDir.h"

namespace {

using plat::Value;
using namespace plat::imageio;

plat::graphics::Image canvas(int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  // Opaque, with colour bytes that vary along the buffer: byte 40 is 280 % 251 = 29.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i % 4 == 3 ? 255 : (i * 7) % 251);
  return *plat::graphics::Image::fromRGBA(width, height, rgba);
}

TEST(MetadataInFiles, ExportsCarryTheNormalisedPropertiesAndTheWrittenSize) {
  // The stated size, 4032 by 3024, differs from the 48 by 32 canvas on purpose: reading back 48
  // and 32 proves that the writer put in the real size.
  const Value photo = Value::dictionary({
      {"Orientation", 6},
      {"{TIFF}", Value::dictionary({{"Orientation", 6}, {"Make", "Camerica"}, {"Software", "17.0"}})},
      {"{EXIF}", Value::dictionary({{"PixelXDimension", 4032}, {"PixelYDimension", 3024}, {"FNumber", 1.8}})},
      {"{GPS}", Value::dictionary(
                    {{"Latitude", 48.5}, {"LatitudeRef", "N"}, {"Longitude", 2.25}, {"LongitudeRef", "E"}})},
      {"{IPTC}", Value::dictionary({{"City", "Lyon"}})},
      {"{MakerApple}", Value::dictionary({{"8", 1}})},
  });
  const Value normalised = oZMetadata(photo, "Vorandel X 3.1 (42)").dictionary();

  for (const auto type : {kTypeJpeg, kTypeHeic}) {
    // HEIC depends on an encoder being present; JPEG is checked in every case.
    if (type == kTypeHeic && !ImageDestination::canWriteHeic()) continue;
    SCOPED_TRACE(std::string(type));
    // A fresh folder for each format, removed at the end of the pass.
    testsupport::TempDir folder;
    const auto path = folder / (type == kTypeJpeg ? "export.jpg" : "export.HEIC");
    auto destination = ImageDestination::create(type, 0.9);
    ASSERT_TRUE(destination);
    destination->addImage(canvas(48, 32), normalised);
    ASSERT_TRUE(destination->finalizeToFile(path));

    const auto source = ImageSource::createWithFile(path);
    ASSERT_TRUE(source);
    const Value& read = source->properties();
    EXPECT_EQ(source->orientation(), 1);
    // The normaliser leaves this nested value at 6, so the 1 arises in writing the file and
    // reading it back.
    EXPECT_EQ(read["{TIFF}"]["Orientation"].asInt(), 1) << "the top-level orientation wins";
    EXPECT_EQ(read["{TIFF}"]["Software"], Value("Vorandel X 3.1 (42)"));
    EXPECT_EQ(read["{TIFF}"]["Make"], Value("Camerica"));
    EXPECT_EQ(read["{IPTC}"]["City"], Value("Lyon"));
    // Compared with a tolerance, since EXIF stores positions as fractions of degrees, minutes and
    // seconds rather than as a double.
    EXPECT_NEAR(read["{GPS}"]["Latitude"].asDouble(), 48.5, 1e-6);
    EXPECT_EQ(read["{GPS}"]["LongitudeRef"], Value("E"));
    EXPECT_FALSE(read.contains("{MakerApple}"));
    EXPECT_EQ(read["{EXIF}"]["PixelXDimension"].asInt(), 48);
    // Width and height are checked apart, so swapping them, as a turn by orientation 6 would, is
    // noticed.
    EXPECT_EQ(read["{EXIF}"]["PixelYDimension"].asInt(), 32);
    EXPECT_EQ(source->pixelWidth(), 48);
  }
}

}  // namespace
