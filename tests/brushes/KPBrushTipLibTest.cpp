#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/BrushTest.h"
#include "brushes/KPBrushTipLib.h"
#include "brushes/KPLibraryFiles.h"
#include "core/oZImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "support/BoundedRun.h"
#include "support/HostilePng.h"
#include "support/SourceTree.h"

namespace {

namespace fs = std::filesystem;
using brushtest::BrushTest;
using brushtest::fileText;
using plat::Value;

std::shared_ptr<oZImage> discImage(int side, uint8_t red) {
  auto image = std::make_shared<oZImage>(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint8_t* pixel = image->getPixelY(x, y);
      const bool inside = std::hypot(x - side / 2.0, y - side / 2.0) < side / 3.0;
      pixel[0] = red;
      pixel[1] = 255;
      pixel[2] = 255;
      pixel[3] = inside ? 255 : 0;
    }
  return image;
}

std::vector<uint8_t> bytesOf(const oZImage& image) {
  return {image.pixelArray(), image.pixelArray() + 4 * image.width() * image.height()};
}

class BrushTipLibTest : public BrushTest {
 protected:
  // Tip and icon files of a custom tip placed by hand.
  static void placeTip(const std::string& uuid) {
    KPBrushTipLib::checkIfLib(KPBrushTipLib::getBrushTipLibPath());
    const auto image = discImage(32, 255);
    ASSERT_TRUE(kplibfiles::writePng(
        *image, KPBrushTipLib::getLibPathForFile(KPBrushTipLib::getCustomBrushNameForUUID(uuid))));
    ASSERT_TRUE(kplibfiles::writePng(
        *image, KPBrushTipLib::getLibPathForFile(KPBrushTipLib::getCustomBrushIconNameForUUID(uuid))));
  }
  static fs::path listFile() { return KPBrushTipLib::getLibPathForFile("customBrushInfo.plist"); }
};

// Every built-in tip, icon and preset thumbnail is among the resources; the
// tips are white with the shape in alpha.
TEST_F(BrushTipLibTest, AFreshLibraryHasTheFiftySixBuiltInTips) {
  const auto library = KPBrushTipLib::getBrushTipLib();
  EXPECT_EQ(library->numberOfTips(), 56);
  EXPECT_EQ(library->numberOfCustomTips(), 0);
  for (int64_t index = 0; index < 56; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(library->brushTipNameAtIndex(index), "brushPattern" + std::to_string(index + 1));
    const auto tip = library->brushTipImageAtIndex(index);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->width(), 256);
    int covered = 0;
    for (int i = 0; i < tip->width() * tip->height(); ++i) {
      const uint8_t* pixel = tip->pixelArray() + 4 * i;
      EXPECT_TRUE(pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255) << i;
      covered += pixel[3] > 0;
    }
    EXPECT_GT(covered, 200);
    EXPECT_TRUE(library->brushTipIconAtIndex(index));
  }
  EXPECT_EQ(library->brushTipNameAtIndex(56), "");
  struct Thumbnails {
    const char* stem;
    int count;
  };
  for (const auto& set :
       {Thumbnails{"brushPreset", 22}, Thumbnails{"effectBrush", 12}, Thumbnails{"smudgeBrush", 8}})
    for (int n = 1; n <= set.count; ++n)
      EXPECT_TRUE(plat::Bundle::pathForResource(set.stem + std::to_string(n), "png")) << set.stem << n;
}

// Only "brushPattern1" to "brushPattern56" (".png" optional) and listed
// UUIDs are tips; no other name yields an image, an icon or an index.
TEST_F(BrushTipLibTest, OnlyBuiltInNamesAndListedUuidsAreTips) {
  placeTip(brushtest::kUuidA);
  ASSERT_TRUE(kplibfiles::writeUuidList({brushtest::kUuidA}, listFile()));
  const auto library = KPBrushTipLib::getBrushTipLib();
  struct Case {
    std::string name;
    std::optional<int64_t> index;
  };
  const std::vector<Case> cases = {{"brushPattern12", 11},
                                   {"brushPattern12.png", 11},
                                   {"brushPattern1", 0},
                                   {"brushPattern56.png", 55},
                                   {brushtest::kUuidA, 56},
                                   {"brushPattern0", std::nullopt},
                                   {"brushPattern57", std::nullopt},
                                   {"brushPattern012", std::nullopt},
                                   {"brushPattern12.jpg", std::nullopt},
                                   {"brushPatternX", std::nullopt},
                                   {"brushMap", std::nullopt},
                                   {"brushIcon3", std::nullopt},
                                   {"../resources/brushPattern1", std::nullopt},
                                   {"", std::nullopt},
                                   {brushtest::kUuidB, std::nullopt},
                                   {"customBrush_" + std::string(brushtest::kUuidA), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(library->brushTipIndexForName(c.name), c.index);
    EXPECT_EQ(library->brushTipImageByName(c.name) != nullptr, c.index.has_value());
    EXPECT_EQ(library->brushTipIconByName(c.name).has_value(), c.index.has_value());
  }
  // Nor does any text that is no UUID make a file name or a path.
  for (const char* name : {"../x", "", "brushPattern1", "A/B"}) {
    EXPECT_EQ(KPBrushTipLib::getCustomBrushNameForUUID(name), "") << name;
    EXPECT_EQ(KPBrushTipLib::getCustomBrushIconNameForUUID(name), "") << name;
  }
  for (const char* name : {"..", "", "a/b", "."}) EXPECT_TRUE(KPBrushTipLib::getLibPathForFile(name).empty());
  EXPECT_TRUE(library->areBrushTipsValid({"brushPattern3", brushtest::kUuidA}));
  EXPECT_FALSE(library->areBrushTipsValid({}));
  EXPECT_FALSE(library->areBrushTipsValid({"brushPattern3", "brushPattern0"}));
  EXPECT_FALSE(library->areBrushTipsValid(std::vector<std::string>(6, "brushPattern3")));
}

// Custom tips follow the built-in ones in the order they were added; a tip
// is listed with its files written, and its files go after its name.
TEST_F(BrushTipLibTest, CustomTipsAreAddedAfterTheBuiltInOnesAndRemovedInOrder) {
  const auto library = KPBrushTipLib::getBrushTipLib();
  const auto first = library->addCustomBrushTip(*discImage(64, 10));
  const auto second = library->addCustomBrushTip(*discImage(400, 20));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(library->numberOfTips(), 58);
  EXPECT_EQ(library->brushTipIndexForName(*first), 56);
  EXPECT_EQ(library->brushTipNameAtIndex(57), *second);
  const auto stored = library->brushTipImageAtIndex(56);
  ASSERT_TRUE(stored);
  EXPECT_EQ(bytesOf(*stored), bytesOf(*discImage(64, 10)));
  const auto icon = library->brushTipIconAtIndex(57);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pixelWidth(), 150);

  library->removeCustomBrushTipAt(5);
  library->removeCustomBrushTipAt(-1);
  EXPECT_EQ(library->numberOfCustomTips(), 2);
  library->removeCustomBrushTipAt(0);
  EXPECT_EQ(library->brushTipNameAtIndex(56), *second);
  EXPECT_FALSE(
      fs::exists(KPBrushTipLib::getLibPathForFile(KPBrushTipLib::getCustomBrushNameForUUID(*first))));
  EXPECT_FALSE(
      fs::exists(KPBrushTipLib::getLibPathForFile(KPBrushTipLib::getCustomBrushIconNameForUUID(*first))));

  KPBrushTipLib::releaseSharedInstance();
  const auto reread = KPBrushTipLib::getBrushTipLib();
  EXPECT_EQ(reread->numberOfCustomTips(), 1);
  EXPECT_EQ(reread->brushTipNameAtIndex(56), *second);
}

std::vector<std::string> folderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A tip is listed only once its tip and its icon are written: a failure at
// any of the three writes leaves the folder and the list as they were.
TEST_F(BrushTipLibTest, AFailedWriteAddsNothing) {
  const auto library = KPBrushTipLib::getBrushTipLib();
  ASSERT_TRUE(library->addCustomBrushTip(*discImage(16, 1)));
  const auto before = folderListing(KPBrushTipLib::getBrushTipLibPath());
  const std::string listBefore = fileText(listFile());
  for (int writesBefore : {0, 1, 2}) {
    SCOPED_TRACE(writesBefore);
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename, writesBefore);
    const auto added = library->addCustomBrushTip(*discImage(16, 2));
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
    EXPECT_FALSE(added);
    EXPECT_EQ(library->numberOfCustomTips(), 1);
    EXPECT_EQ(folderListing(KPBrushTipLib::getBrushTipLibPath()), before);
    EXPECT_EQ(fileText(listFile()), listBefore);
  }
}

// A list read in either property-list form and written again after a change
// is the golden list, byte for byte.
TEST_F(BrushTipLibTest, TheListRoundTripsThroughItsGolden) {
  for (const char* uuid : {brushtest::kUuidA, brushtest::kUuidB, brushtest::kUuidC}) placeTip(uuid);
  const Value list = Value::array({brushtest::kUuidA, brushtest::kUuidB, brushtest::kUuidC});
  ASSERT_TRUE(plat::PropertyList::write(list, listFile(), plat::PropertyList::Format::Binary));
  const auto library = KPBrushTipLib::getBrushTipLib();
  ASSERT_EQ(library->numberOfCustomTips(), 3);
  library->removeCustomBrushTipAt(2);

  const auto golden = testsupport::sourcePath("tests/brushes/golden/uuid_list.plist");
  if (std::getenv("VORANDEL_UPDATE_GOLDEN"))
    fs::copy_file(listFile(), golden, fs::copy_options::overwrite_existing);
  EXPECT_EQ(fileText(listFile()), fileText(golden));
  EXPECT_EQ(KPBrushTipLib::getCustomBrushNames(),
            (std::vector<std::string>{brushtest::kUuidA, brushtest::kUuidB}));
}

// Damaged library files read as missing entries; what is sound stays, and
// the next change writes a sound list.
TEST_F(BrushTipLibTest, DamagedFilesLeaveTheSoundTipsIntact) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<std::string> listed;
  };
  const auto writeList = [](const Value& value) {
    ASSERT_TRUE(plat::PropertyList::write(value, listFile()));
  };
  const std::vector<Case> cases = {
      {"not an array",
       [&] {
         writeList(Value::dictionary({{"tips", brushtest::kUuidA}}));
       },
       {}},
      {"not property list bytes", [] { std::ofstream(listFile()) << "tips: A, B"; }, {}},
      {"entries not strings",
       [&] {
         writeList(Value::array({Value(1), brushtest::kUuidA, Value::array({brushtest::kUuidB})}));
       },
       {brushtest::kUuidA}},
      {"entries not UUIDs",
       [&] {
         writeList(Value::array({"../../passwd", brushtest::kUuidA, "brushPattern1", "B"}));
       },
       {brushtest::kUuidA}},
      {"a missing tip file",
       [&] {
         writeList(Value::array({brushtest::kUuidA, brushtest::kUuidB}));
         fs::remove(
             KPBrushTipLib::getLibPathForFile(KPBrushTipLib::getCustomBrushNameForUUID(brushtest::kUuidB)));
       },
       {brushtest::kUuidA}},
      {"a UUID listed twice",
       [&] {
         writeList(Value::array({brushtest::kUuidA, brushtest::kUuidB, brushtest::kUuidA}));
       },
       {brushtest::kUuidA, brushtest::kUuidB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(KPBrushTipLib::getBrushTipLibPath());
    placeTip(brushtest::kUuidA);
    placeTip(brushtest::kUuidB);
    c.damage();
    KPBrushTipLib::releaseSharedInstance();
    const auto library = KPBrushTipLib::getBrushTipLib();
    ASSERT_EQ(library->numberOfCustomTips(), static_cast<int64_t>(c.listed.size()));
    for (size_t i = 0; i < c.listed.size(); ++i) {
      EXPECT_EQ(library->brushTipNameAtIndex(56 + static_cast<int64_t>(i)), c.listed[i]);
      EXPECT_TRUE(library->brushTipImageByName(c.listed[i]));
    }
    const auto added = library->addCustomBrushTip(*discImage(16, 1));
    ASSERT_TRUE(added);
    auto expected = c.listed;
    expected.push_back(*added);
    EXPECT_EQ(KPBrushTipLib::getCustomBrushNames(), expected);
    EXPECT_EQ(library->numberOfTips(), 56 + static_cast<int64_t>(expected.size()));
  }

  // A tip whose files cannot be decoded gives no image and makes its lists
  // invalid.
  fs::remove_all(KPBrushTipLib::getBrushTipLibPath());
  placeTip(brushtest::kUuidA);
  std::ofstream(KPBrushTipLib::getLibPathForFile(KPBrushTipLib::getCustomBrushNameForUUID(brushtest::kUuidA)))
      << "not a png";
  std::ofstream(
      KPBrushTipLib::getLibPathForFile(KPBrushTipLib::getCustomBrushIconNameForUUID(brushtest::kUuidA)))
      << "no";
  writeList(Value::array({brushtest::kUuidA}));
  KPBrushTipLib::releaseSharedInstance();
  const auto library = KPBrushTipLib::getBrushTipLib();
  EXPECT_FALSE(library->brushTipImageByName(brushtest::kUuidA));
  EXPECT_FALSE(library->areBrushTipsValid({brushtest::kUuidA}));
}

// A tip and its icon whose few bytes claim gigabytes are refused by the
// image reader from their structure, quickly and without the memory they
// ask for; the sound tip beside them stays usable.
TEST_F(BrushTipLibTest, TipFilesClaimingGigabytesAreRefusedQuickly) {
  fs::remove_all(KPBrushTipLib::getBrushTipLibPath());
  placeTip(brushtest::kUuidA);
  placeTip(brushtest::kUuidB);
  ASSERT_TRUE(plat::PropertyList::write(Value::array({brushtest::kUuidA, brushtest::kUuidB}), listFile()));
  const auto hostile = testsupport::pngWithTextClaiming();
  for (const auto& name : {KPBrushTipLib::getCustomBrushNameForUUID(brushtest::kUuidB),
                           KPBrushTipLib::getCustomBrushIconNameForUUID(brushtest::kUuidB)})
    ASSERT_TRUE(plat::AtomicFile::write(KPBrushTipLib::getLibPathForFile(name), hostile));
  KPBrushTipLib::releaseSharedInstance();
  // Room for what the file claims, so that a reader which believes it shows
  // as slow rather than as an allocation that fails at once.
  testsupport::Bounds bounds;
  bounds.extraAddressSpace = std::uint64_t{3} << 30;
  const auto outcome = testsupport::runBounded(
      [] {
        const auto library = KPBrushTipLib::getBrushTipLib();
        return !library->brushTipImageByName(brushtest::kUuidB) &&
               !library->brushTipIconByName(brushtest::kUuidB) &&
               library->brushTipImageByName(brushtest::kUuidA) &&
               library->brushTipIconByName(brushtest::kUuidA);
      },
      bounds);
  ASSERT_TRUE(outcome.endedNormally) << outcome.failure;
  EXPECT_TRUE(outcome.verdict) << "the hostile tip refused, the sound one read";
  EXPECT_LT(outcome.seconds, 5.0) << "refused from the structure, not after allocating what it claims";
}

// Preparing a photo: an essentially opaque photo turns its dark parts
// opaque and its brightest part transparent; one with more than 20 % of
// non-opaque pixels keeps its alpha; an all-black photo gives nothing.
TEST_F(BrushTipLibTest, PreparedTipsFollowTheTwentyPercentRule) {
  const auto photo = [](int width, int height, auto pixel) {
    auto image = std::make_shared<oZImage>(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const brushtest::Rgba value = pixel(x, y);
        std::copy(value.begin(), value.end(), image->getPixelY(x, y));
      }
    return image;
  };
  // A dark disc on a light ground, opaque, with a gradient to show the scale.
  const auto dark = photo(40, 30, [](int x, int y) {
    const bool inside = std::hypot(x - 20, y - 15) < 8;
    const auto grey = static_cast<uint8_t>(inside ? 10 : 200 + x);
    return brushtest::Rgba{grey, grey, grey, 255};
  });
  const auto tip = KPBrushTipLib::prepareCustomBrushTip(*dark);
  ASSERT_TRUE(tip);
  ASSERT_EQ(tip->width(), 1600);
  const int ox = 800 - 20, oy = 800 - 15;
  EXPECT_GT(tip->getPixelY(ox + 20, oy + 15)[3], 230);
  EXPECT_LT(tip->getPixelY(ox + 39, oy + 0)[3], 10);
  EXPECT_EQ(tip->getPixelY(0, 0)[3], 0);
  EXPECT_EQ(tip->getPixelY(ox + 20, oy + 15)[0], 255);
  const auto golden = testsupport::sourcePath("tests/brushes/golden/custom_tip.png");
  if (std::getenv("VORANDEL_UPDATE_GOLDEN")) {
    ASSERT_TRUE(kplibfiles::writePng(*tip, golden));
  }
  const auto expected = kplibfiles::readRgba(golden);
  ASSERT_TRUE(expected);
  EXPECT_EQ(bytesOf(*tip), bytesOf(*expected));

  // A quarter transparent: the photo's alpha stays, the colour goes white.
  const auto cut = photo(20, 20, [](int x, int y) {
    return brushtest::Rgba{30, 40, 50, static_cast<uint8_t>(y < 5 ? 0 : 100 + x)};
  });
  const auto kept = KPBrushTipLib::prepareCustomBrushTip(*cut);
  ASSERT_TRUE(kept);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint8_t* pixel = kept->getPixelY(790 + x, 790 + y);
      ASSERT_EQ(pixel[3], y < 5 ? 0 : 100 + x);
      ASSERT_EQ(pixel[0], 255);
    }

  const auto black = photo(10, 10, [](int, int) { return brushtest::Rgba{0, 0, 0, 255}; });
  const auto empty = KPBrushTipLib::prepareCustomBrushTip(*black);
  ASSERT_TRUE(empty);
  for (int i = 0; i < 1600 * 1600; ++i) ASSERT_EQ(empty->pixelArray()[4 * i + 3], 0);
}

}  // namespace
