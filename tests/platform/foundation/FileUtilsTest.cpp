/*
 * Checks listing, sizing, copying, moving, removing, dating and reading files on a small tree
 * whose sizes are known. The tree holds a link to a large file's folder outside it, so an
 * operation that follows links gives itself away by a wrong size, an extra entry or lost data. Two
 * tests force a full disk, one through /dev/full and one through a tiny file system mounted in a
 * child process.
 */
#include "platform/foundation/FileUtils.h"

#include "platform/foundation/AtomicFile.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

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
  // 3 + 5 + 7 = 15; following the link would add the 1000 bytes outside.
  EXPECT_EQ(FileUtils::folderSize(root), 15u);
  EXPECT_EQ(FileUtils::folderSize(dir / "missing"), 0u);
}

TEST_F(FileUtilsTest, EnumeratesShallowRecursiveAndFiltered) {
  // The comparison depends on order, so the listing has to come back sorted.
  EXPECT_EQ(FileUtils::contentsOfDirectory(root),
            (std::vector<fs::path>{root / "a.txt", root / "link", root / "sub"}));
  auto textFiles = FileUtils::contentsOfDirectory(
      root, FileUtils::Depth::Recursive,
      [](const fs::directory_entry& e) { return e.path().extension() == ".txt"; });
  EXPECT_EQ(textFiles, (std::vector<fs::path>{root / "a.txt", root / "sub" / "deeper" / "c.txt"}));
  auto all = FileUtils::contentsOfDirectory(root, FileUtils::Depth::Recursive);
  // The six are a.txt, link, sub, sub/b.bin, sub/deeper and sub/deeper/c.txt.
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
  // A missing source is reported as a failure.
  EXPECT_FALSE(FileUtils::move(dir / "missing", dir / "elsewhere"));

  EXPECT_TRUE(FileUtils::remove(root));
  EXPECT_FALSE(FileUtils::exists(root));
  EXPECT_EQ(FileUtils::readText(dir / "outside" / "big")->size(), 1000u);  // link target untouched
  // Removing something that does not exist counts as success, since the wanted state is already
  // there.
  EXPECT_TRUE(FileUtils::remove(dir / "never-existed"));
}

TEST_F(FileUtilsTest, AFolderCopyKeepsLinksAsLinksAndFilesWithTheirBytesAndPermissions) {
  // Mode 0640 differs from the usual default, so a copy that merely created new files would be
  // noticed.
  fs::permissions(root / "sub" / "b.bin",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(FileUtils::copy(root, dir / "tree"));
  EXPECT_EQ(FileUtils::readText(dir / "tree" / "a.txt"), "abc");
  EXPECT_EQ(FileUtils::readText(dir / "tree" / "sub" / "deeper" / "c.txt"), "1234567");
  EXPECT_EQ(fs::status(dir / "tree" / "sub" / "b.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(fs::is_symlink(dir / "tree" / "link"));
  // The copied link keeps its target as it was and does not point into the new tree.
  EXPECT_EQ(fs::read_symlink(dir / "tree" / "link"), dir / "outside");

  std::error_code error;
  // An existing target is refused with a specific error, so a caller can tell it from other
  // failures.
  EXPECT_FALSE(FileUtils::copyFile(root / "a.txt", dir / "tree" / "a.txt", error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_FALSE(FileUtils::copyFile(root / "sub", dir / "folder-as-file", error));
  // A refused source must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(dir / "folder-as-file"));
}

// std::filesystem::copy_file calls a copy that a full disk cuts short an
// input/output error; the user is to learn that the disk is full.
TEST_F(FileUtilsTest, ACopyOntoAFullDiskSaysTheDiskIsFull) {
  ASSERT_TRUE(AtomicFile::write(dir / "large", std::string(3u << 20, 'x')));
  const int from = ::open((dir / "large").c_str(), O_RDONLY | O_CLOEXEC);
  // Opening this device works, but each write to it fails with "no space left", so the error
  // arises in the middle of the copy.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(from, 0);
  ASSERT_GE(full, 0) << "every Linux system has /dev/full";
  const std::error_code error = FileUtils::copyContents(from, full);
  ::close(from);
  ::close(full);
  EXPECT_EQ(error, std::errc::no_space_on_device) << error.message();
  EXPECT_EQ(error.message(), "No space left on device");
}

// The same through a whole file copy onto a small file system of its own,
// where the system lets a test make one (a user and mount namespace).
TEST_F(FileUtilsTest, AFileCopyCutShortByAFullFileSystemSaysSoAndLeavesNothing) {
  // 3u << 20 is 3 MiB, three times what the file system mounted below can hold.
  ASSERT_TRUE(AtomicFile::write(dir / "large", std::string(3u << 20, 'x')));
  const fs::path small = dir / "small";
  ASSERT_TRUE(FileUtils::createDirectories(small));
  // The child reports its result as text through this pipe, because its memory is separate from
  // the test's.
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  // The ids are read before the child enters its new user namespace, where they would not read the
  // same until they are mapped.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // The namespaces and the mount stay confined to the child. It also starts with a single thread,
  // which unshare requires for a new user namespace.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    // The fields are the id inside, the id outside and the length of the range: user 1000 gives "0
    // 1000 1", which makes that user root inside the namespace only.
    const std::string users = "0 " + std::to_string(uid) + " 1";
    const std::string groups = "0 " + std::to_string(gid) + " 1";
    // This text stays if the namespace or the mount is denied, and the parent then skips the test.
    std::string result = "unavailable";
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
      // Linux lets an unprivileged process write its group map only after setgroups has been
      // denied, so this line has to come before gid_map.
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << users;
      std::ofstream("/proc/self/gid_map") << groups;
      if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") == 0) {
        std::error_code error;
        const bool copied = FileUtils::copyFile(dir / "large", small / "copy", error);
        // The suffix reports a partial file, so the exact comparison at the end checks the message
        // and the cleanup together.
        result = (copied ? "copied" : error.message()) + (fs::exists(small / "copy") ? " +left" : "");
      }
    }
    (void)!::write(answer[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string result;
  char buffer[256];
  // The loop ends when read returns 0, which happens only once every write end is closed; that is
  // why the parent closed its own above.
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) result.append(buffer, size_t(got));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (result == "unavailable") GTEST_SKIP() << "this system lets no test mount a file system of its own";
  EXPECT_EQ(result, "No space left on device");
}

TEST_F(FileUtilsTest, DatesReadAndSet) {
  // File times may come from a coarser clock than now(), so the lower bound is rounded down and
  // moved back two seconds.
  Date before = Date::fromUnixSeconds(std::floor(Date::now().unixSeconds()) - 2);
  auto modified = FileUtils::modificationDate(root / "a.txt");
  auto created = FileUtils::creationDate(root / "a.txt");
  ASSERT_TRUE(modified && created);
  EXPECT_GE(modified->secondsSinceReferenceDate, before.secondsSinceReferenceDate);
  EXPECT_GE(created->secondsSinceReferenceDate, before.secondsSinceReferenceDate);

  // The quarter second shows that fractions survive and are not cut to whole seconds.
  Date past = Date::fromUnixSeconds(1600000000.25);
  ASSERT_TRUE(FileUtils::setModificationDate(root / "a.txt", past));
  EXPECT_NEAR(FileUtils::modificationDate(root / "a.txt")->unixSeconds(), 1600000000.25, 1e-3);
  EXPECT_FALSE(FileUtils::modificationDate(dir / "missing").has_value());
  EXPECT_FALSE(FileUtils::setModificationDate(dir / "missing", past));
}

TEST_F(FileUtilsTest, ReadFileHonoursItsSizeCap) {
  // The cap is inclusive: 5 bytes pass a cap of 5, while a cap of 4 gives no value rather than a
  // shortened one.
  EXPECT_EQ(FileUtils::readFile(root / "sub" / "b.bin", 5)->size(), 5u);
  EXPECT_FALSE(FileUtils::readFile(root / "sub" / "b.bin", 4).has_value());
  EXPECT_FALSE(FileUtils::readFile(root / "sub").has_value());
  EXPECT_EQ(FileUtils::fileSize(root / "sub" / "b.bin"), 5u);
}

}  // namespace
}  // namespace plat
