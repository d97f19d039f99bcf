/*
 * Checks that ZipArchive packs folders and unpacks archives without ever leaving a half-finished
 * result. Tests build an archive from a folder or through the ZipFixtures helpers, extract it into
 * a TempDir and then look at both the result's error text and what is left on disk. Listing the
 * whole temporary folder is the recurring check, because a leftover staging folder or a created
 * parent would show up there. Limits are tested at three points: on the declared sizes alone, on
 * headers read from a real archive, and on the bytes while they are inflated.
 */
#include "platform/foundation/ZipArchive.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "support/BoundedRun.h"
#include "support/TempDir.h"
#include "support/ZipFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

using Entry = testsupport::ZipEntry;

// ASSERT_TRUE needs a function that returns void. A failure here is recorded, but it only leaves
// this helper, and the calling test runs on.
void writeTestZip(const fs::path& path, const std::vector<Entry>& entries) {
  ASSERT_TRUE(testsupport::makeZip(path, entries));
}

// Sets the size that the entry's header declares. Despite the name it is also used to overstate:
// one test passes 5000 for an entry of 1000 bytes.
void understateSize(const fs::path& path, std::uint32_t size) {
  ASSERT_TRUE(testsupport::understateZipEntrySize(path, size));
}

// Marks a file immutable while it lives, so renaming or removing it fails
// even for root; ok() is false where the file system or user cannot do that.
class ImmutableFile {
 public:
  explicit ImmutableFile(const fs::path& path) : path_(path) { ok_ = setFlag(true); }
  // Clears the flag only if the constructor managed to set it. A file left immutable could not be
  // removed along with its temporary folder.
  ~ImmutableFile() {
    if (ok_) setFlag(false);
  }
  // A copy would clear the flag in its own destructor while the first object still counts on it.
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool ok() const { return ok_; }

 private:
  bool setFlag(bool on) const {
    // Opening for reading is enough to change the flags and also works for folders, which is what
    // the test locks.
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // Reads the current flags first and changes a single bit, so the other attributes of the file
    // survive. If reading fails, the short-circuit below skips the write, and the descriptor is
    // closed either way.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }

  fs::path path_;
  bool ok_ = false;
};

class ZipArchiveTest : public ::testing::Test {
 protected:
  std::vector<fs::path> everythingUnder(const fs::path& folder) const {
    return FileUtils::contentsOfDirectory(folder, FileUtils::Depth::Recursive);
  }

  testsupport::TempDir dir;
};

TEST_F(ZipArchiveTest, FolderRoundTripsThroughAnArchive) {
  fs::path session = dir / "session";
  // The tree holds a file in the root, one in a subfolder, a folder with nothing in it and a
  // symbolic link, since each could be lost or handled differently on the way.
  ASSERT_TRUE(FileUtils::createDirectories(session / "sub" / "empty"));
  ASSERT_TRUE(AtomicFile::write(session / "layerStack", std::string(100000, 'L')));
  ASSERT_TRUE(AtomicFile::write(session / "sub" / "stackInfo", "info"));
  fs::create_symlink("/etc/passwd", session / "link");
  ASSERT_TRUE(ZipArchive::createFromFolder(session, dir / "PRJ.vdl"));

  // The parent "out" does not exist yet, so extract() has to create it.
  fs::path target = dir / "out" / "restored";
  auto result = ZipArchive::extract(dir / "PRJ.vdl", target);
  ASSERT_TRUE(result) << result.error;
  EXPECT_EQ(FileUtils::readText(target / "layerStack"), std::string(100000, 'L'));
  EXPECT_EQ(FileUtils::readText(target / "sub" / "stackInfo"), "info");
  EXPECT_TRUE(FileUtils::isDirectory(target / "sub" / "empty"));
  EXPECT_FALSE(FileUtils::exists(target / "link"));  // links are not archived
  EXPECT_EQ(FileUtils::contentsOfDirectory(dir / "out"), std::vector<fs::path>{target});  // no staging left
}

// Stored entries keep their bytes as they are (what compressed contents
// want) and come back the same.
TEST_F(ZipArchiveTest, StoredEntriesAreNotCompressed) {
  fs::path session = dir / "session";
  ASSERT_TRUE(FileUtils::createDirectories(session));
  ASSERT_TRUE(AtomicFile::write(session / "layerStack", std::string(100000, 'L')));
  ASSERT_TRUE(ZipArchive::createFromFolder(session, dir / "stored.vdl", ZipArchive::Compression::Store));
  ASSERT_TRUE(ZipArchive::createFromFolder(session, dir / "deflated.vdl"));
  // Stored contents keep all 100,000 bytes and the headers come on top, while a run of one letter
  // deflates to a small part of that.
  EXPECT_GT(fs::file_size(dir / "stored.vdl"), 100000u);
  EXPECT_LT(fs::file_size(dir / "deflated.vdl"), 10000u);
  int error = 0;
  zip_t* archive = zip_open((dir / "stored.vdl").c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  zip_stat_t stat;
  // The folder holds a single file, so index 0 is its entry.
  ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
  EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
  // Closes the archive without writing anything back.
  zip_discard(archive);
  ASSERT_TRUE(ZipArchive::extract(dir / "stored.vdl", dir / "out"));
  EXPECT_EQ(FileUtils::readText(dir / "out" / "layerStack"), std::string(100000, 'L'));
}

TEST_F(ZipArchiveTest, ExtractingIntoAnExistingFolderReplacesOnlySameNamedEntries) {
  // Replacement works on top-level names. "folder" is in the archive, so the whole folder is
  // swapped and its "stale" file goes, whereas "keep" has no counterpart and stays.
  writeTestZip(dir / "a.zip", {{"mask.png", "new", {}}, {"folder/inner", "x", {}}});
  fs::path target = dir / "target";
  ASSERT_TRUE(FileUtils::createDirectories(target / "folder"));
  ASSERT_TRUE(AtomicFile::write(target / "mask.png", "old"));
  ASSERT_TRUE(AtomicFile::write(target / "folder" / "stale", "s"));
  ASSERT_TRUE(AtomicFile::write(target / "keep", "k"));
  ASSERT_TRUE(ZipArchive::extract(dir / "a.zip", target));
  EXPECT_EQ(FileUtils::readText(target / "mask.png"), "new");
  EXPECT_EQ(FileUtils::readText(target / "keep"), "k");
  EXPECT_EQ(FileUtils::readText(target / "folder" / "inner"), "x");
  EXPECT_FALSE(FileUtils::exists(target / "folder" / "stale"));
}

// One entry that cannot be replaced must leave the whole target as it was.
TEST_F(ZipArchiveTest, ExtractingIntoAnExistingFolderIsAllOrNothing) {
  // "locked" sits in the middle, so an extraction that replaced names in archive order would
  // already have changed a, b and c when it failed. All seven files must still read "old"
  // afterwards.
  const std::vector<std::string> names{"a", "b", "c", "locked", "d", "e", "f"};
  std::vector<Entry> entries;
  for (const std::string& name : names) entries.push_back({name + "/file", "new", {}});
  writeTestZip(dir / "a.zip", entries);
  fs::path target = dir / "target";
  for (const std::string& name : names) {
    ASSERT_TRUE(FileUtils::createDirectories(target / name));
    ASSERT_TRUE(AtomicFile::write(target / name / "file", "old"));
  }
  {
    ImmutableFile locked(target / "locked");
    if (!locked.ok()) GTEST_SKIP() << "cannot make files immutable here";
    auto result = ZipArchive::extract(dir / "a.zip", target);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
  }
  for (const std::string& name : names) EXPECT_EQ(FileUtils::readText(target / name / "file"), "old") << name;
  // The archive, the target, and a folder and file per name: no staging left.
  EXPECT_EQ(everythingUnder(dir.path()).size(), 2 + 2 * names.size());
}

TEST_F(ZipArchiveTest, AnEmptyFolderMakesAnEmptyArchiveInPlaceOfTheOldOne) {
  ASSERT_TRUE(FileUtils::createDirectories(dir / "empty"));
  // By default libzip leaves no file behind when it closes an archive without entries. The old
  // file must nevertheless give way to an empty archive that can be opened again.
  ASSERT_TRUE(AtomicFile::write(dir / "out.zip", "an older file"));
  ASSERT_TRUE(ZipArchive::createFromFolder(dir / "empty", dir / "out.zip"));
  ASSERT_TRUE(FileUtils::exists(dir / "out.zip"));
  ASSERT_TRUE(ZipArchive::extract(dir / "out.zip", dir / "back"));
  EXPECT_TRUE(fs::is_directory(dir / "back"));
  EXPECT_TRUE(everythingUnder(dir / "back").empty());
}

TEST_F(ZipArchiveTest, MaliciousArchivesAreRefusedAndLeaveNothingBehind) {
  const std::string zeros(2 << 20, '\0');
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    ZipArchive::Limits limits;
  };
  // Allows 1 MiB for an entry, 3 MiB in total and 10 entries.
  ZipArchive::Limits small{1 << 20, 3 << 20, 10};
  // Many cases put a harmless "good.txt" first, so an extraction that wrote entries before
  // checking the rest would leave it behind. For the huge total, each entry of 900,000 bytes fits
  // the 1 MiB limit, but four make 3,600,000, above the 3,145,728 allowed.
  const Case cases[] = {
      {"parent traversal", {{"good.txt", "ok", {}}, {"../evil", "pwned", {}}}, small},
      {"nested traversal", {{"good.txt", "ok", {}}, {"a/../../evil", "pwned", {}}}, small},
      {"absolute path", {{"good.txt", "ok", {}}, {"/tmp/evil-absolute", "pwned", {}}}, small},
      {"backslash traversal", {{"..\\evil", "pwned", {}}}, small},
      {"symbolic link", {{"good.txt", "ok", {}}, {"link", "../../evil", S_IFLNK | 0777}}, small},
      {"device node", {{"dev", "", S_IFCHR | 0666}}, small},
      {"huge entry", {{"good.txt", "ok", {}}, {"bomb", zeros, {}}}, small},
      {"huge total",
       {{"a", std::string(900000, 'a'), {}},
        {"b", std::string(900000, 'b'), {}},
        {"c", std::string(900000, 'c'), {}},
        {"d", std::string(900000, 'd'), {}}},
       small},
      {"too many entries", {{"1", "", {}}, {"2", "", {}}, {"3", "", {}}}, {1 << 20, 1 << 20, 2}},
      {"duplicate names", {{"same", "one", {}}, {"same", "two", {}}}, small},
      {"file then folder of same name", {{"x", "file", {}}, {"x/y", "inner", {}}}, small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir work;
    fs::path zip = work / "package.zip";
    // libzip refuses to add an entry whose name repeats; write the second
    // one under a placeholder and rename it in the bytes.
    bool duplicate = std::string_view(c.name) == "duplicate names";
    std::vector<Entry> entries = c.entries;
    if (duplicate) entries[1].name = "sam2";
    writeTestZip(zip, entries);
    if (duplicate) {
      std::string bytes = FileUtils::readText(zip).value_or("");
      // The name is stored twice, in the entry's local header and in the central directory, so the
      // loop runs until no "sam2" is left. The replacement has the same length, which keeps all
      // offsets valid, and a zip checksum covers only the contents, not the name.
      for (std::size_t at = bytes.find("sam2"); at != std::string::npos; at = bytes.find("sam2"))
        bytes[at + 3] = 'e';
      ASSERT_TRUE(AtomicFile::write(zip, bytes));
    }
    // None of these parents exist. After a refusal the listing must show the archive alone, so
    // parents created on the way have to be gone too.
    fs::path target = work / "new" / "parents" / "target";
    auto result = ZipArchive::extract(zip, target, c.limits);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(everythingUnder(work.path()), std::vector<fs::path>{zip});
    EXPECT_FALSE(fs::exists("/tmp/evil-absolute"));
  }
}

TEST_F(ZipArchiveTest, SizesAreCountedWhileInflatingNotTakenFromHeaders) {
  fs::path zip = dir / "liar.zip";
  // The archive is written here in the parent process, outside the file size limit that applies to
  // the child below.
  writeTestZip(zip, {{"bomb", std::string(16 << 20, '\0'), {}}});
  understateSize(zip, 100);
  fs::path target = dir / "target";
  // Inflating stops at the declared size, before libzip reaches the checksum
  // and calls the entry corrupt, and before the bytes reach the disk: the
  // child may write no file of more than 64 KiB.
  const auto outcome = testsupport::runBounded(
      [&] {
        const auto result = ZipArchive::extract(zip, target);
        return !result && result.error.find("\"bomb\" is larger than its header says") != std::string::npos;
      },
      {.fileBytes = 64 << 10});
  // Checked before the verdict, so a child that was stopped is reported with its own failure text
  // and not as a wrong answer.
  ASSERT_TRUE(outcome.endedNormally) << outcome.failure;
  EXPECT_TRUE(outcome.verdict);
  EXPECT_EQ(everythingUnder(dir.path()), std::vector<fs::path>{zip});
}

TEST_F(ZipArchiveTest, ABombIsRefusedFromItsHeadersBeforeAnythingIsWritten) {
  fs::path zip = dir / "bomb.zip";
  writeTestZip(zip, {{"a", std::string(40 << 20, '\0'), {}}, {"b", std::string(40 << 20, '\0'), {}}});
  // Guards the setup: the archive must be small enough for its 80 MiB of contents to exceed the
  // default expansion ratio, or the refusal below would prove nothing.
  ASSERT_LT(fs::file_size(zip), (80u << 20) / ZipArchive::Limits{}.maxExpansionRatio);
  const auto result = ZipArchive::extract(zip, dir / "target");
  EXPECT_FALSE(result);
  // 83886080 is twice 40 MiB, so the message shows that the sum of the declared sizes was what got
  // refused.
  EXPECT_NE(result.error.find("declare 83886080"), std::string::npos) << result.error;
  EXPECT_EQ(everythingUnder(dir.path()), std::vector<fs::path>{zip});
}

TEST(ZipDeclaredSizesTest, EachEntryTheirSumItsRatioToTheArchiveAndTheFreeSpaceAreChecked) {
  constexpr std::uint64_t MiB = 1 << 20;
  const ZipArchive::Limits limits{.maxEntryBytes = 100 * MiB,
                                  .maxTotalBytes = 300 * MiB,
                                  .maxEntries = 10,
                                  .maxExpansionRatio = 10,
                                  .expansionFloorBytes = 20 * MiB,
                                  .freeBytesToKeep = 50 * MiB};
  struct Case {
    const char* what;
    std::vector<std::uint64_t> entries;
    std::uint64_t archive;
    std::uint64_t free;
    bool accepted;
  };
  // Pairs sit on either side of a limit. With 250 MiB free, 200 MiB of contents leave exactly the
  // 50 MiB reserve and pass; one byte less fails. 100 MiB from 10 MiB is exactly tenfold and
  // passes, while an archive one byte smaller fails. 20 MiB from a single byte passes because the
  // ratio does not count up to the floor. In the last case 10 MiB free is already below the
  // reserve, where a plain unsigned subtraction would wrap around to a huge number.
  const Case cases[] = {
      {"stored, with room", {100 * MiB, 100 * MiB}, 200 * MiB, 250 * MiB, true},
      {"an entry over its limit", {100 * MiB + 1}, 101 * MiB, 1000 * MiB, false},
      {"the sum over its limit", {100 * MiB, 100 * MiB, 100 * MiB, 1}, 301 * MiB, 1000 * MiB, false},
      {"packed tenfold", {100 * MiB}, 10 * MiB, 1000 * MiB, true},
      {"packed more than tenfold", {100 * MiB}, 10 * MiB - 1, 1000 * MiB, false},
      {"small and packed well", {20 * MiB}, 1, 1000 * MiB, true},
      {"room for all but the reserve", {100 * MiB, 100 * MiB}, 200 * MiB, 250 * MiB - 1, false},
      {"less free than the reserve", {}, 0, 10 * MiB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty text means that no problem was found.
    EXPECT_EQ(ZipArchive::problemWithDeclaredSizes(c.entries, c.archive, c.free, limits).empty(), c.accepted);
  }
}

// Within the limits, a header that lies about its entry's size still marks
// a damaged or crafted archive.
TEST_F(ZipArchiveTest, EntriesOfAnotherSizeThanTheirHeadersSayAreRefused) {
  // The entry really has 1000 bytes, so one header declares too few and the other too many. Both
  // must fail with the entry's name in the message.
  for (std::uint32_t declared : {10u, 5000u}) {
    SCOPED_TRACE(declared);
    fs::path zip = dir / "liar.zip";
    writeTestZip(zip, {{"icon.png", std::string(1000, 'x'), {}}});
    understateSize(zip, declared);
    auto result = ZipArchive::extract(zip, dir / "target");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("icon.png"), std::string::npos) << result.error;
    EXPECT_EQ(everythingUnder(dir.path()), std::vector<fs::path>{zip});
    // Clears the way for the next round, which builds its archive under the same name.
    fs::remove(zip);
  }
}

TEST_F(ZipArchiveTest, UnreadableArchivesFailWithAMessage) {
  ASSERT_TRUE(AtomicFile::write(dir / "garbage.zip", "PK not really"));
  // One file starts with the letters of a zip signature but has no archive structure behind them;
  // the other does not exist. Neither may cause the target folder to be created.
  for (fs::path zip : {dir / "garbage.zip", dir / "missing.zip"}) {
    auto result = ZipArchive::extract(zip, dir / "target");
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(FileUtils::exists(dir / "target"));
  }
  EXPECT_FALSE(ZipArchive::createFromFolder(dir / "no-folder", dir / "x.zip"));
}

}  // namespace
}  // namespace plat
