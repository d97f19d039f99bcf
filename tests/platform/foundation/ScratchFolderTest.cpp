/*
 * Checks that paths count as inside a scratch folder for as long as a ScratchFolder object names
 * that folder, and that atomic writes inside one remain all or nothing. contains is static, so it
 * answers from state that the living objects share. The first two tests use made-up paths and
 * create no folders.
 */
#include "platform/foundation/ScratchFolder.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace plat {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolderTest, CoversWhatLiesInsideTheFolderWhileItLives) {
  const fs::path work = "/data/library/PRJ_1";
  std::optional<ScratchFolder> scratch;
  scratch.emplace(work);
  struct Case {
    fs::path path;
    bool inside;
  };
  // Paths are compared by whole parts after "." and ".." are resolved: "PRJ_1/../PRJ_1/./stack"
  // becomes "PRJ_1/stack" and is inside, while "PRJ_10" merely begins with the same letters. The
  // folder does not contain itself.
  for (const Case& c : std::initializer_list<Case>{
           {work / "layer.jpg", true},
           {work / "nested" / "mask", true},
           {"/data/library/PRJ_1/../PRJ_1/./stack", true},
           {"/data/library/PRJ_1.vdl", false},  // the package beside it
           {"/data/library/PRJ_10/layer.jpg", false},
           {"/data/library/stack", false},
           {work, false},
       }) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(ScratchFolder::contains(c.path), c.inside);
  }
  scratch.reset();
  EXPECT_FALSE(ScratchFolder::contains(work / "layer.jpg"));
}

TEST(ScratchFolderTest, AFolderNamedTwiceStaysCoveredUntilBothEnd) {
  std::optional<ScratchFolder> outer;
  outer.emplace("/data/tmp/work/");
  {
    // The same folder without the trailing slash. When this second object ends, the first must
    // still cover the folder.
    const ScratchFolder inner("/data/tmp/work");
    EXPECT_TRUE(ScratchFolder::contains("/data/tmp/work/file"));
  }
  EXPECT_TRUE(ScratchFolder::contains("/data/tmp/work/file"));
  outer.reset();
  EXPECT_FALSE(ScratchFolder::contains("/data/tmp/work/file"));
}

TEST(ScratchFolderTest, WritesInsideStillReplaceWholeFiles) {
  testsupport::TempDir dir;
  const ScratchFolder scratch(dir.path());
  const auto path = dir / "layerStack";
  ASSERT_TRUE(AtomicFile::write(path, std::string(10000, 'a')));
  AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::BeforeRename);
  EXPECT_FALSE(AtomicFile::write(path, "never lands"));
  // The fault point is static and would make later writes fail too if it were left set.
  AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::None);
  EXPECT_EQ(FileUtils::readText(path), std::string(10000, 'a'));
  // The failed write must also leave no temporary file beside the old one.
  EXPECT_EQ(FileUtils::contentsOfDirectory(dir.path()), std::vector<fs::path>{path});
}

}  // namespace
}  // namespace plat
