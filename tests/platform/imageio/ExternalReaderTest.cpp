// Other tools must read what we write: the exiv2 command line on our JPEG,
// heif-info on our HEIC, and exiftool on the colour tags of every format.
// Skipped, saying which Debian package is missing, where a tool is not
// installed (scripts/install-deps installs them all).

#include "ImageTestPictures.h"
#include "platform/imageio/ImageDestination.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace plat;
using namespace plat::imageio;

namespace {

// The shell looks the name up on the PATH, and exit status 0 means it was found. The name goes
// into the shell line as it stands, so callers pass plain command names.
bool toolInstalled(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns what the command prints on standard output; callers add 2>&1 so that a tool's complaints
// show up in the failure message too. The exit status is dropped when the pointer closes the pipe,
// so the tests judge by the text alone. A pipe that cannot be opened gives an empty string, which
// fails the searches that follow.
std::string outputOf(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  // fgets stops at a newline or after 4095 characters, so a longer line arrives in pieces that are
  // joined again here.
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
  return output;
}

TEST(ExternalReader, Exiv2ReadsOurJpegMetadata) {
  if (!toolInstalled("exiv2")) GTEST_SKIP() << "exiv2 is not installed";
  testsupport::TempDir folder;
  const auto path = folder / "photo.jpg";
  auto destination = ImageDestination::create(kTypeJpeg, 0.8);
  ASSERT_TRUE(destination);
  // One entry for each kind of block, so the printed keys show that the main EXIF directory, the
  // GPS directory and IPTC were all written.
  destination->addImage(
      imagetest::quadrants(32, 16),
      Value::dictionary({{"Orientation", 6},
                         {"{GPS}", Value::dictionary({{"Latitude", 10.5}, {"LatitudeRef", "S"}})},
                         {"{IPTC}", Value::dictionary({{"City", "Lyon"}})}}));
  ASSERT_TRUE(destination->finalizeToFile(path));
  // The kv format prints each key beside its value, which lets the checks look for key names and
  // for the city's text in the same output.
  const std::string output = outputOf("exiv2 -q -P kv pr " + path.string() + " 2>&1");
  EXPECT_NE(output.find("Exif.Image.Orientation"), std::string::npos) << output;
  EXPECT_NE(output.find("Exif.GPSInfo.GPSLatitudeRef"), std::string::npos) << output;
  EXPECT_NE(output.find("Iptc.Application2.City"), std::string::npos) << output;
  EXPECT_NE(output.find("Lyon"), std::string::npos) << output;
}

TEST(ExternalReader, HeifInfoReadsOurHeicWithAlpha) {
  if (!toolInstalled("heif-info")) GTEST_SKIP() << "heif-info is not installed";
  // Reading needs the tool and writing needs an encoder; either can be missing without the other,
  // so each has its own skip.
  if (!ImageDestination::canWriteHeic()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  testsupport::TempDir folder;
  const auto path = folder / "photo.HEIC";
  auto destination = ImageDestination::create(kTypeHeic, 1.0);
  ASSERT_TRUE(destination);
  // An alpha of 100 makes the picture translucent, which gives the encoder a reason to write an
  // alpha channel. The Make entry is there so that the file gets an Exif block.
  destination->addImage(imagetest::quadrants(40, 30, 100),
                        Value::dictionary({{"{TIFF}", Value::dictionary({{"Make", "Camerica"}})}}));
  ASSERT_TRUE(destination->finalizeToFile(path));
  const std::string output = outputOf("heif-info " + path.string() + " 2>&1");
  EXPECT_NE(output.find("40x30"), std::string::npos) << output;
  EXPECT_NE(output.find("alpha channel: yes"), std::string::npos) << output;
  EXPECT_NE(output.find("Exif"), std::string::npos) << output;
}

// Every export says it is sRGB: the ICC profile in JPEG, the sRGB chunk in
// PNG, the nclx box in HEIC, and EXIF ColorSpace 1 where the photo said
// "Uncalibrated".
TEST(ExternalReader, ExiftoolSeesTheSRGBTagOfEachExport) {
  if (!toolInstalled("exiftool"))
    GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl)";
  // The lines are compared as exiftool prints them, so the padding before the colon is part of the
  // expected text. Lines without a bracketed group match the tag in whichever group it is
  // reported.
  const struct {
    std::string_view type;
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      {kTypeJpeg,
       "photo.jpg",
       {"[ICC_Profile]   Profile Description             : sRGB",
        "[ExifIFD]       Color Space                     : sRGB"}},
      {kTypePng,
       "photo.png",
       {"[PNG]           SRGB Rendering                  : Perceptual",
        "Color Space                     : sRGB"}},
      {kTypeHeic,
       "photo.HEIC",
       {"Color Primaries                 : BT.709", "Transfer Characteristics        : sRGB",
        "Color Space                     : sRGB"}},
  };
  testsupport::TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A build without an HEVC encoder still checks the remaining formats instead of skipping the
    // whole test.
    if (!ImageDestination::canWriteType(c.type)) continue;
    auto destination = ImageDestination::create(c.type, 0.9);
    ASSERT_TRUE(destination);
    // 65535 is EXIF's "Uncalibrated". Since the expected line says sRGB, a writer that merely
    // passed the given value on would fail.
    destination->addImage(imagetest::quadrants(32, 16),
                          Value::dictionary({{"{EXIF}", Value::dictionary({{"ColorSpace", 65535}})}}));
    const auto path = folder / c.file;
    ASSERT_TRUE(destination->finalizeToFile(path));
    // With -a exiftool also lists tags whose name occurs more than once, and -G1 puts the group in
    // front of each.
    const std::string output = outputOf("exiftool -a -G1 " + path.string() + " 2>&1");
    for (const auto& line : c.lines)
      EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

TEST(ExternalReader, HeifInfoSeesTheNclxSRGBProfile) {
  if (!toolInstalled("heif-info")) GTEST_SKIP() << "heif-info is not installed (Debian: libheif-examples)";
  if (!ImageDestination::canWriteHeic()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  testsupport::TempDir folder;
  const auto path = folder / "photo.HEIC";
  auto destination = ImageDestination::create(kTypeHeic, 0.9);
  ASSERT_TRUE(destination);
  // The properties are empty, so the nclx profile found below can only come from the writer
  // itself.
  destination->addImage(imagetest::quadrants(40, 30), Value::dictionary());
  ASSERT_TRUE(destination->finalizeToFile(path));
  const std::string output = outputOf("heif-info " + path.string() + " 2>&1");
  EXPECT_NE(output.find("nclx"), std::string::npos) << output;
}

}  // namespace
