/*
 * Checks that a write, whether done in one call or through a stream, either lands whole under its
 * final name or leaves the earlier contents in place. Each test works in its own temporary folder
 * and judges the result twice: by reading the file back, and by listing the folder, where a
 * leftover temporary file would show up as an extra entry. Failures are provoked through a fault
 * point that is set by a static call, so the fixture clears it after each test.
 */
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/AtomicFileStream.h"

#include "platform/foundation/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

namespace plat {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  // The fault point does not live in the fixture, so without this reset a test that sets one would
  // make the writes of later tests fail.
  void TearDown() override { AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::None); }

  std::vector<std::filesystem::path> folderEntries() const {
    return FileUtils::contentsOfDirectory(dir.path());
  }

  testsupport::TempDir dir;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  auto path = dir / "settings.map";
  // The first contents are far longer than the second, so overwriting in place without truncating
  // would leave a tail of 'a' after "short".
  ASSERT_TRUE(AtomicFile::write(path, std::string(10000, 'a')));
  ASSERT_TRUE(AtomicFile::write(path, "short"));
  EXPECT_EQ(FileUtils::readText(path), "short");
  EXPECT_EQ(folderEntries(), std::vector<std::filesystem::path>{path});
}

TEST_F(AtomicFileTest, AnInterruptedWriteLeavesTheOldFileIntactAndNothingBehind) {
  for (auto point : {AtomicFile::FaultPoint::AfterTemporaryWrite, AtomicFile::FaultPoint::BeforeRename}) {
    SCOPED_TRACE(static_cast<int>(point));
    auto path = dir / "layerStack";
    // The second round starts with the first round's fault still set, and the seeding write below
    // would fail with it.
    AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::None);
    ASSERT_TRUE(AtomicFile::write(path, "old contents"));
    AtomicFile::setFaultPointForTesting(point);
    EXPECT_FALSE(AtomicFile::write(path, "new contents that never land"));
    EXPECT_EQ(FileUtils::readText(path), "old contents");
    EXPECT_EQ(folderEntries(), std::vector<std::filesystem::path>{path});
  }
}

TEST_F(AtomicFileTest, AFaultAfterSomeWritesLetsThemThroughAndStopsEveryLaterOne) {
  // With a count of 2 the writes of "a" and "b" pass, and the fault then stays on for "c" and "d"
  // rather than firing once.
  AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::BeforeRename, 2);
  std::vector<bool> written;
  for (const char* name : {"a", "b", "c", "d"}) written.push_back(AtomicFile::write(dir / name, name));
  EXPECT_EQ(written, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(folderEntries().size(), 2u);
}

TEST_F(AtomicFileTest, FailsCleanlyWhenTheFolderIsMissingOrThePathIsAFolder) {
  EXPECT_FALSE(AtomicFile::write(dir / "missing" / "file", "x"));
  std::filesystem::create_directory(dir / "folder");
  // The target sits in a folder of its own, so the count of 1 below also proves that no temporary
  // file was left beside it.
  std::filesystem::create_directory(dir / "folder" / "inside");
  EXPECT_FALSE(AtomicFile::write(dir / "folder" / "inside", "x"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder" / "inside"));
  EXPECT_EQ(FileUtils::contentsOfDirectory(dir / "folder").size(), 1u);
}

TEST_F(AtomicFileTest, KeepsThePermissionsOfTheReplacedFile) {
  auto path = dir / "private";
  ASSERT_TRUE(AtomicFile::write(path, "one"));
  // Mode 0600 is narrower than what a new file usually gets, so a replacement that did not carry
  // the old mode over would show.
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(AtomicFile::write(path, "two"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverLeaveAMixedFile) {
  auto path = dir / "shared";
  std::vector<std::thread> writers;
  for (char c : std::string("abcd")) {
    writers.emplace_back([&path, c] {
      // Each thread writes only its own letter, so one foreign byte in the final file is enough to
      // reveal a mix.
      for (int i = 0; i < 20; ++i) AtomicFile::write(path, std::string(50000, c));
    });
  }
  for (auto& writer : writers) writer.join();
  auto text = FileUtils::readText(path);
  ASSERT_TRUE(text.has_value());
  ASSERT_EQ(text->size(), 50000u);
  // Which writer comes last is left open; the file only has to consist of a single letter
  // throughout.
  EXPECT_EQ(text->find_first_not_of(text->front()), std::string::npos);
  EXPECT_EQ(folderEntries().size(), 1u);
}

// Pieces appended and earlier bytes overwritten appear only on commit; a
// stream dropped or failed leaves the old file and nothing else.
TEST_F(AtomicFileTest, StreamAppearsWholeOnCommitOrNotAtAll) {
  auto path = dir / "layers.psd";
  ASSERT_TRUE(AtomicFile::write(path, "old"));
  // The span points into the text without copying it, which holds here because the arguments are
  // string literals.
  const auto bytes = [](std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  {
    AtomicFileStream stream(path);
    ASSERT_TRUE(stream.append(bytes("0000 body")));
    EXPECT_TRUE(stream.writeAt(0, bytes("LEN9")));
    // Readers of the path still see the old file while the stream holds uncommitted bytes.
    EXPECT_EQ(FileUtils::readText(path).value_or(""), "old");
  }
  EXPECT_EQ(FileUtils::readText(path).value_or(""), "old") << "dropped without commit";
  EXPECT_EQ(folderEntries().size(), 1u);
  {
    AtomicFileStream stream(path);
    ASSERT_TRUE(stream.append(bytes("abc")));
    // Two bytes at offset 2 would end at 4, past the 3 bytes appended so far. This one failure
    // spoils the stream: the later append and the commit are refused too.
    EXPECT_FALSE(stream.writeAt(2, bytes("xy"))) << "past the end";
    EXPECT_FALSE(stream.append(bytes("d")));
    EXPECT_FALSE(stream.commit());
  }
  EXPECT_EQ(FileUtils::readText(path).value_or(""), "old");
  {
    AtomicFileStream stream(path);
    ASSERT_TRUE(stream.append(bytes("0000 body")));
    // The four bytes replace the "0000" placeholder and leave the rest alone, which gives "LEN9
    // body".
    ASSERT_TRUE(stream.writeAt(0, bytes("LEN9")));
    ASSERT_TRUE(stream.commit());
  }
  EXPECT_EQ(FileUtils::readText(path).value_or(""), "LEN9 body");
  EXPECT_EQ(folderEntries().size(), 1u);
}

}  // namespace
}  // namespace plat
