#include "platform/foundation/FileUtils.h"

#include "platform/foundation/AtomicFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plat {
namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
 protected:
  // root/a.txt (3 bytes), root/sub/b.bin (5), root/sub/deeper/c.txt (7),
  // root/link -> outside folder with a large file
  void SetUp() override {
    root = dir / "root";
    ASSERT_TRUE(FileUtils::createDirectories(root / "sub" / "deeper"));
    ASSERT_TRUE(AtomicFile::write(root / "a.txt", "abc"));
    ASSERT_TRUE(AtomicFile::write(root / "sub" / "b.bin", "12345"));
    ASSERT_TRUE(AtomicFile::write(root / "sub" / "deeper" / "c.txt", "1234567"));
    ASSERT_TRUE(FileUtils::createDirectories(dir / "outside"));
    ASSERT_TRUE(AtomicFile::write(dir / "outside" / "big", std::string(1000, 'x')));
    fs::create_directory_symlink(dir / "outside", root / "link");
  }

  testsupport::TempDir dir;
  fs::path root;
};

TEST_F(FileUtilsTest, FolderSizeCountsFilesBelowWithoutFollowingLinks) {
  EXPECT_EQ(FileUtils::folderSize(root), 15u);
  EXPECT_EQ(FileUtils::folderSize(dir / "missing"), 0u);
}

TEST_F(FileUtilsTest, EnumeratesShallowRecursiveAndFiltered) {
  EXPECT_EQ(FileUtils::contentsOfDirectory(root),
            (std::vector<fs::path>{root / "a.txt", root / "link", root / "sub"}));
  auto textFiles = FileUtils::contentsOfDirectory(
      root, FileUtils::Depth::Recursive,
      [](const fs::directory_entry& e) { return e.path().extension() == ".txt"; });
  EXPECT_EQ(textFiles, (std::vector<fs::path>{root / "a.txt", root / "sub" / "deeper" / "c.txt"}));
  auto all = FileUtils::contentsOfDirectory(root, FileUtils::Depth::Recursive);
  EXPECT_EQ(all.size(), 6u);  // the link is listed but not entered
  EXPECT_TRUE(FileUtils::contentsOfDirectory(dir / "missing").empty());
}

TEST_F(FileUtilsTest, CopyMoveAndRemoveRefuseToClobberAndKeepTheSource) {
  EXPECT_TRUE(FileUtils::copy(root / "sub", dir / "copy"));
  EXPECT_EQ(FileUtils::readText(dir / "copy" / "deeper" / "c.txt"), "1234567");
  EXPECT_FALSE(FileUtils::copy(root / "a.txt", root / "sub" / "b.bin"));
  EXPECT_EQ(FileUtils::readText(root / "sub" / "b.bin"), "12345");

  EXPECT_FALSE(FileUtils::move(root / "a.txt", root / "sub" / "b.bin"));
  EXPECT_TRUE(FileUtils::move(root / "a.txt", dir / "moved.txt"));
  EXPECT_FALSE(FileUtils::exists(root / "a.txt"));
  EXPECT_FALSE(FileUtils::move(dir / "missing", dir / "elsewhere"));

  EXPECT_TRUE(FileUtils::remove(root));
  EXPECT_FALSE(FileUtils::exists(root));
  EXPECT_EQ(FileUtils::readText(dir / "outside" / "big")->size(), 1000u);  // link target untouched
  EXPECT_TRUE(FileUtils::remove(dir / "never-existed"));
}

TEST_F(FileUtilsTest, DatesReadAndSet) {
  Date before = Date::fromUnixSeconds(std::floor(Date::now().unixSeconds()) - 2);
  auto modified = FileUtils::modificationDate(root / "a.txt");
  auto created = FileUtils::creationDate(root / "a.txt");
  ASSERT_TRUE(modified && created);
  EXPECT_GE(modified->secondsSinceReferenceDate, before.secondsSinceReferenceDate);
  EXPECT_GE(created->secondsSinceReferenceDate, before.secondsSinceReferenceDate);

  Date past = Date::fromUnixSeconds(1600000000.25);
  ASSERT_TRUE(FileUtils::setModificationDate(root / "a.txt", past));
  EXPECT_NEAR(FileUtils::modificationDate(root / "a.txt")->unixSeconds(), 1600000000.25, 1e-3);
  EXPECT_FALSE(FileUtils::modificationDate(dir / "missing").has_value());
  EXPECT_FALSE(FileUtils::setModificationDate(dir / "missing", past));
}

TEST_F(FileUtilsTest, ReadFileHonoursItsSizeCap) {
  EXPECT_EQ(FileUtils::readFile(root / "sub" / "b.bin", 5)->size(), 5u);
  EXPECT_FALSE(FileUtils::readFile(root / "sub" / "b.bin", 4).has_value());
  EXPECT_FALSE(FileUtils::readFile(root / "sub").has_value());
  EXPECT_EQ(FileUtils::fileSize(root / "sub" / "b.bin"), 5u);
}

}  // namespace
}  // namespace plat
