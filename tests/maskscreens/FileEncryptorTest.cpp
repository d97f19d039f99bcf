/*
 * Checks an in-place file scrambler that XORs a one-byte key into the head of a file and leaves
 * the rest as it was. One test scrambles patterned files of several lengths, compares them byte by
 * byte and then turns them back; the other passes a path with no file behind it and reads what the
 * crash reporter kept. The fixture points the data directory at a temporary folder and resets the
 * reporter before each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maskscreens/oZFileEncryptor.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Paths.h"
#include "support/TempDir.h"

namespace {

// The cast keeps the low eight bits, so byte 8 is 255 and byte 9 wraps from 286 to 30. As 31 is
// odd, any 256 neighbouring bytes all differ, and a shifted or misplaced byte shows up.
std::vector<std::uint8_t> patternOfSize(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed when this statement ends, before the
  // encryptor opens the same path.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class FileEncryptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(temp.path());
    plat::CrashReporter::resetForTesting();
  }
  void TearDown() override { plat::Paths::setDataDirectory({}); }
  testsupport::TempDir temp;
};

}  // namespace

TEST_F(FileEncryptorTest, ScramblesOnlyTheHeadAndIsItsOwnInverse) {
  struct Case {
    std::size_t size;
    std::int8_t key;
  };
  const Case cases[] = {{0, 0x5B}, {1, 0x5B}, {2047, -1}, {2048, 0x2D}, {2049, -128}, {5000, 0x5B}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto path = temp / ("file" + std::to_string(c.size));
    const auto original = patternOfSize(c.size);
    writeBytes(path, original);

    ASSERT_TRUE(oZFileEncryptor::encryptFileWithKey(path, c.key));
    const auto scrambled = *plat::FileUtils::readFile(path);
    ASSERT_EQ(scrambled.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      // The signed key is applied as its bit pattern: -128 becomes 0x80, so the first byte, 7, is
      // expected as 0x87.
      const std::uint8_t expected =
          i < oZFileEncryptor::kScrambledBytes ? original[i] ^ static_cast<std::uint8_t>(c.key) : original[i];
      ASSERT_EQ(scrambled[i], expected) << "byte " << i;
    }

    ASSERT_TRUE(oZFileEncryptor::decryptFileWithKey(path, c.key));
    EXPECT_EQ(*plat::FileUtils::readFile(path), original);
  }
}

TEST_F(FileEncryptorTest, MissingFileIsReportedAndNothingIsCreated) {
  const auto path = temp / "absent.qmask";
  EXPECT_FALSE(oZFileEncryptor::decryptFileWithKey(path, oZFileEncryptor::kMaskPackageKey));
  EXPECT_FALSE(std::filesystem::exists(path));
  const plat::Value keys = plat::CrashReporter::customKeys();
  // Both lookups must be non-null before the last line dereferences them, hence ASSERT and not
  // EXPECT.
  ASSERT_NE(keys.find("crash_mask_path"), nullptr);
  ASSERT_NE(keys.find("crash_mask_path")->getString(), nullptr);
  EXPECT_EQ(*keys.find("crash_mask_path")->getString(), path.string());
}
