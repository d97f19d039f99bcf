/*
 * Checks saving, loading, renaming and deleting images by bare name, which resolve to files in the
 * current session folder. The fixture points the data directory at a temporary folder and selects
 * a session, and sessionFile builds the path where a file is expected, independently of the tested
 * code.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "platform/foundation/Paths.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class SessionImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(dir_.path());
    oZCommon::setSessionFolder("0A1B2C3D-SESSION");
  }
  void TearDown() override {
    // Both settings are global and outlive the fixture, so they are put back before the next test.
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }
  fs::path sessionFile(const std::string& name) const {
    return dir_.path() / "Library" / "VorandelData_" / "0A1B2C3D-SESSION" / name;
  }

  testsupport::TempDir dir_;
};

TEST_F(SessionImageFiles, PicFilesByNameAndByFullPath) {
  oZImage image(3, 2);
  oZRGBAColor colour;
  image.fillWithColor(oZSetRGBA(colour, 1, 2, 3, 4));
  ASSERT_TRUE(image.serialize("startMask"));
  // 12 header bytes, 24 pixel bytes, 8 for two row starts and 1 flag.
  EXPECT_EQ(fs::file_size(sessionFile("startMask.pic")), 45u);

  oZImage back;
  ASSERT_TRUE(back.deserialize("startMask"));
  EXPECT_EQ(back.getPixelY(2, 1)[3], 4);
  EXPECT_FALSE(back.deserialize("noSuchImage"));

  const fs::path fullPath = dir_.path() / "brushStep";
  ASSERT_TRUE(image.serialize(fullPath.string()));
  EXPECT_TRUE(fs::exists(fullPath)) << "a full path gets no extension";

  EXPECT_TRUE(oZImage::unlinkImageFromDisk("startMask"));
  EXPECT_FALSE(fs::exists(sessionFile("startMask.pic")));
  // The file is already gone, so a second removal reports false.
  EXPECT_FALSE(oZImage::unlinkImageFromDisk("startMask"));
}

TEST_F(SessionImageFiles, GrayFilesByName) {
  oZImage8Bit mask(plat::Size{4, 2}, 9);
  ASSERT_TRUE(mask.serialize("mask3"));
  EXPECT_EQ(fs::file_size(sessionFile("mask3.gray")), 12u + 8u + 8u);

  ASSERT_TRUE(oZImage8Bit::renameInDiskNewName("mask3", "mask4"));
  EXPECT_FALSE(fs::exists(sessionFile("mask3.gray")));
  // Renaming moved the file away, so the old name no longer works as a source.
  EXPECT_FALSE(oZImage8Bit::renameInDiskNewName("mask3", "mask5"));

  oZImage8Bit back;
  EXPECT_FALSE(back.deserialize("mask3"));
  ASSERT_TRUE(back.deserialize("mask4"));
  EXPECT_EQ(back.size(), (plat::Size{4, 2}));
  EXPECT_EQ(back.getPixelY(3, 1), 9);

  EXPECT_TRUE(oZImage8Bit::unlinkImageFromDisk("mask4"));
  EXPECT_FALSE(oZImage8Bit::unlinkImageFromDisk("mask4"));
}

}  // namespace
