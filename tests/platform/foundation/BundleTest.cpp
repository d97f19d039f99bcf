/*
 * Checks how resources are looked up by name, type and subfolder, and that no part of a lookup can
 * climb out of the resource folder. The fixture builds a small resource tree, points Bundle at it
 * through a static override and removes that override afterwards. The last test drops the override
 * early to see the folder that is found without it.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/BuildInfo.h"
#include "platform/foundation/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

namespace fs = std::filesystem;

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources = dir / "resources";
    ASSERT_TRUE(FileUtils::createDirectories(resources / "brushes"));
    ASSERT_TRUE(AtomicFile::write(resources / "sample.vdl", "zip"));
    ASSERT_TRUE(AtomicFile::write(resources / "brushes" / "tip.png", "png"));
    // This file really exists next to the resource folder, so a lookup that escaped would find it
    // instead of failing for lack of a file.
    ASSERT_TRUE(AtomicFile::write(dir / "secret.txt", "outside"));
    Bundle::setResourceDirectoryForTesting(resources);
  }
  // An empty path removes the override.
  void TearDown() override { Bundle::setResourceDirectoryForTesting({}); }

  testsupport::TempDir dir;
  fs::path resources;
};

TEST_F(BundleTest, FindsResourcesByNameTypeAndSubfolder) {
  EXPECT_EQ(Bundle::pathForResource("sample", "vdl"), resources / "sample.vdl");
  // A full file name with an empty type finds the same file as name and type given apart.
  EXPECT_EQ(Bundle::pathForResource("sample.vdl", ""), resources / "sample.vdl");
  EXPECT_EQ(Bundle::pathForResource("tip", "png", "brushes"), resources / "brushes" / "tip.png");
  // Subfolders are not searched: tip.png exists, but only under "brushes".
  EXPECT_FALSE(Bundle::pathForResource("tip", "png").has_value());
  EXPECT_FALSE(Bundle::pathForResource("sample", "png").has_value());
  EXPECT_FALSE(Bundle::pathForResource("", "vdl").has_value());
}

TEST_F(BundleTest, NamesCannotLeadOutsideTheResources) {
  EXPECT_FALSE(Bundle::pathForResource("../secret", "txt").has_value());
  EXPECT_FALSE(Bundle::pathForResource("secret", "txt", "..").has_value());
  // Joining an absolute path with operator/ discards the left side, so a plain join would land
  // right on secret.txt.
  EXPECT_FALSE(Bundle::pathForResource("secret", "txt", dir.path().string()).has_value());
  // The path enters the existing "brushes" folder first and then climbs two levels, so checking
  // only how the name begins would miss it.
  EXPECT_FALSE(Bundle::pathForResource("brushes/../../secret", "txt").has_value());
}

TEST_F(BundleTest, FallsBackToTheSourceTreeAndReportsBuildFacts) {
  Bundle::setResourceDirectoryForTesting({});
  fs::path found = Bundle::resourceDirectory();
  EXPECT_TRUE(fs::is_directory(found));
  EXPECT_EQ(found.filename(), "resources");
  EXPECT_EQ(Bundle::shortVersionString(), std::string(BuildInfo::version()));
  EXPECT_FALSE(Bundle::bundleVersion().empty());
  EXPECT_EQ(Bundle::bundleIdentifier(), std::string(BuildInfo::applicationIdentifier()));
}

}  // namespace
}  // namespace plat
