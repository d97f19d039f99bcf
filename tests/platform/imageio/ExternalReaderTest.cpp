// Other tools must read what we write: the exiv2 command line on our JPEG and
// heif-info on our HEIC. Skipped where the tools are not installed.

#include "ImageTestPictures.h"
#include "platform/imageio/ImageDestination.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

using namespace plat;
using namespace plat::imageio;

namespace {

bool toolInstalled(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string outputOf(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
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
  destination->addImage(
      imagetest::quadrants(32, 16),
      Value::dictionary({{"Orientation", 6},
                         {"{GPS}", Value::dictionary({{"Latitude", 10.5}, {"LatitudeRef", "S"}})},
                         {"{IPTC}", Value::dictionary({{"City", "Lyon"}})}}));
  ASSERT_TRUE(destination->finalizeToFile(path));
  const std::string output = outputOf("exiv2 -q -P kv pr " + path.string() + " 2>&1");
  EXPECT_NE(output.find("Exif.Image.Orientation"), std::string::npos) << output;
  EXPECT_NE(output.find("Exif.GPSInfo.GPSLatitudeRef"), std::string::npos) << output;
  EXPECT_NE(output.find("Iptc.Application2.City"), std::string::npos) << output;
  EXPECT_NE(output.find("Lyon"), std::string::npos) << output;
}

TEST(ExternalReader, HeifInfoReadsOurHeicWithAlpha) {
  if (!toolInstalled("heif-info")) GTEST_SKIP() << "heif-info is not installed";
  if (!ImageDestination::canWriteHeic()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  testsupport::TempDir folder;
  const auto path = folder / "photo.HEIC";
  auto destination = ImageDestination::create(kTypeHeic, 1.0);
  ASSERT_TRUE(destination);
  destination->addImage(imagetest::quadrants(40, 30, 100),
                        Value::dictionary({{"{TIFF}", Value::dictionary({{"Make", "Camerica"}})}}));
  ASSERT_TRUE(destination->finalizeToFile(path));
  const std::string output = outputOf("heif-info " + path.string() + " 2>&1");
  EXPECT_NE(output.find("40x30"), std::string::npos) << output;
  EXPECT_NE(output.find("alpha channel: yes"), std::string::npos) << output;
  EXPECT_NE(output.find("Exif"), std::string::npos) << output;
}

}  // namespace
