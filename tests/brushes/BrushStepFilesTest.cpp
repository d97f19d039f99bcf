// The Smudge and Retouch step files: the golden bytes both ways, and a
// table of damaged files, each refused without allocating from its header.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brushes/KPRetouchStep.h"
#include "brushes/KPSmudgeStep.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "platform/foundation/AtomicFile.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace brushstepfiles {

// A file that cannot be opened gives an empty string rather than an error, so callers that need
// the content check its size first.
std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete on return.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Overwrites four bytes in place, in the host's byte order. Nothing checks the range, so offset +
// 4 must not exceed the length.
void putInt32(std::string& bytes, size_t offset, int32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

void putFloat32(std::string& bytes, size_t offset, float value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

std::filesystem::path golden(const char* name) {
  return testsupport::sourcePath(std::string("tests/brushes/golden/") + name);
}

// Rectangle (0.25, 0.5, 0.5, 0.25); a 2 x 2 colour crop whose pixel (x, y)
// is (10, 20, 30) + 30 x + y with coverage 0, 85, 170, 255 in reading order;
// the smudged alpha 5, 6, 7, 8.
KPSmudgeStep goldenSmudge() {
  // Colour and alpha share one size, as write demands. Pixel (1, 1), for example, gets c = 10 + 30
  // + 1 = 41, so (41, 51, 61) with coverage 255 and alpha 8.
  KPSmudgeStep step;
  step.rect = {{0.25, 0.5}, {0.5, 0.25}};
  step.colour = std::make_shared<oZImage>(2, 2);
  step.alpha = std::make_shared<oZImage8Bit>(plat::Size{2, 2});
  const uint8_t coverage[] = {0, 85, 170, 255};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      const auto c = static_cast<uint8_t>(10 + 30 * x + y);
      step.colour->setPixelAndAlphaXY(oZRGBAColor{{c, uint8_t(c + 10), uint8_t(c + 20), coverage[y * 2 + x]}},
                                      x, y);
      step.alpha->setPixelXY(static_cast<uint8_t>(5 + y * 2 + x), x, y);
    }
  }
  return step;
}

// A mask step of a 2 x 1 image: (1, 2, 3, 0), (4, 5, 6, 200).
KPRetouchStep goldenRetouch() {
  KPRetouchStep step;
  step.kind = KPRetouchStep::kMask;
  step.image = std::make_shared<oZImage>(2, 1);
  // Colour under zero alpha is stored on purpose: samePixels compares all four channels, so losing
  // (1, 2, 3) would fail the test.
  step.image->setPixelAndAlphaXY(oZRGBAColor{{1, 2, 3, 0}}, 0, 0);
  step.image->setPixelAndAlphaXY(oZRGBAColor{{4, 5, 6, 200}}, 1, 0);
  return step;
}

// The size check comes first so that memcmp never reads past the smaller image.
bool samePixels(const oZImage& a, const oZImage& b) {
  return a.size() == b.size() &&
         std::memcmp(a.pixelArray(), b.pixelArray(), size_t(a.width()) * size_t(a.height()) * 4) == 0;
}

TEST(BrushStepFilesTest, SmudgeStepMatchesTheGoldenBytesBothWays) {
  testsupport::TempDir dir;
  ASSERT_TRUE(goldenSmudge().write(dir.path() / "action1"));
  EXPECT_EQ(bytesOf(dir.path() / "action1"), bytesOf(golden("smudge_step.bin")));
  // Reads the golden file, not the one just written, so that matching mistakes in write and read
  // cannot cancel out.
  const auto step = KPSmudgeStep::read(golden("smudge_step.bin"));
  ASSERT_TRUE(step);
  const auto expected = goldenSmudge();
  EXPECT_EQ(step->rect, expected.rect);
  EXPECT_TRUE(samePixels(*step->colour, *expected.colour));
  // Must stop the test on a mismatch, because the comparison below reads four bytes, one for each
  // of the 2 x 2 pixels, from both buffers.
  ASSERT_EQ(step->alpha->size(), expected.alpha->size());
  EXPECT_EQ(0, std::memcmp(step->alpha->pixelBuffer(), expected.alpha->pixelBuffer(), 4));
}

TEST(BrushStepFilesTest, RetouchStepMatchesTheGoldenBytesBothWays) {
  testsupport::TempDir dir;
  ASSERT_TRUE(goldenRetouch().write(dir.path() / "action1"));
  EXPECT_EQ(bytesOf(dir.path() / "action1"), bytesOf(golden("retouch_step.bin")));
  const auto step = KPRetouchStep::read(golden("retouch_step.bin"));
  ASSERT_TRUE(step);
  EXPECT_EQ(step->kind, KPRetouchStep::kMask);
  EXPECT_TRUE(samePixels(*step->image, *goldenRetouch().image));
  EXPECT_EQ(KPRetouchStep::readKind(golden("retouch_step.bin")), KPRetouchStep::kMask);
}

// One way to spoil a sound file: the name appears in a failure's trace, and apply edits the bytes
// in place and may change their length.
struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
};

// Each damaged copy of `bytes`, and a missing file, is refused by `read`.
void expectAllRefused(const std::string& bytes, const std::vector<Damage>& damages,
                      const std::function<bool(const std::filesystem::path&)>& read) {
  testsupport::TempDir dir;
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    // Each damage starts from a fresh copy, so a refusal is due to that damage alone.
    std::string damaged = bytes;
    damage.apply(damaged);
    writeBytes(dir.path() / "action1", damaged);
    EXPECT_FALSE(read(dir.path() / "action1"));
  }
  EXPECT_FALSE(read(dir.path() / "missing"));
}

// Layout of the golden smudge step: rectangle 0..16, colour record 16..53
// (12 + 16 + 8 + 1), alpha record 53..77 (12 + 4 + 8).
constexpr size_t kColour = 16;
// In both records the row count lies 4 bytes in and the width 8 bytes in, which is where the
// damages below write.
constexpr size_t kAlpha = 53;

TEST(BrushStepFilesTest, DamagedSmudgeStepsAreRefused) {
  const std::string bytes = bytesOf(golden("smudge_step.bin"));
  // The fixed offsets below hold only for this length; with a shorter file the put helpers would
  // write out of bounds.
  ASSERT_EQ(bytes.size(), 77u);
  const float inf = std::numeric_limits<float>::infinity();
  // The rectangle is left, top, width and height, four bytes each. Its edges are pushed just past
  // 1: 0.25 + 0.8 = 1.05 on the right, 0.5 + 0.6 = 1.1 at the bottom.
  const std::vector<Damage> damages{
      {"empty", [](std::string& b) { b.clear(); }},
      {"ends inside the rectangle", [](std::string& b) { b.resize(10); }},
      {"ends after the rectangle", [](std::string& b) { b.resize(kColour); }},
      {"ends inside the colour pixels", [](std::string& b) { b.resize(kColour + 20); }},
      {"ends inside the alpha", [](std::string& b) { b.resize(kAlpha + 14); }},
      {"alpha missing", [](std::string& b) { b.resize(kAlpha); }},
      {"left not a number", [](std::string& b) { putFloat32(b, 0, std::nanf("")); }},
      {"infinite top", [=](std::string& b) { putFloat32(b, 4, inf); }},
      {"negative left", [](std::string& b) { putFloat32(b, 0, -0.1f); }},
      {"zero width", [](std::string& b) { putFloat32(b, 8, 0); }},
      {"right edge beyond 1", [](std::string& b) { putFloat32(b, 8, 0.8f); }},
      {"bottom edge beyond 1", [](std::string& b) { putFloat32(b, 12, 0.6f); }},
      {"colour claims a vast size",
       [](std::string& b) {
         // 2^20 x 2^20 is 2^40 pixels, or 4 TiB of colour. The product also wraps to 0 in 32 bits,
         // so a size check in that width would miss it.
         putInt32(b, kColour + 4, 1 << 20);
         putInt32(b, kColour + 8, 1 << 20);
       }},
      {"colour claims a negative width", [](std::string& b) { putInt32(b, kColour + 8, -2); }},
      {"colour claims more rows than present", [](std::string& b) { putInt32(b, kColour + 4, 50); }},
      {"alpha claims a vast size",
       [](std::string& b) {
         // The colour record before it stays intact, so the refusal has to come from the alpha's
         // own header.
         putInt32(b, kAlpha + 4, 1 << 20);
         putInt32(b, kAlpha + 8, 1 << 20);
       }},
      {"alpha of another size",
       [](std::string& b) {
         // A sound 2 x 1 record in place of the 2 x 2 one.
         b.resize(kAlpha);
         // One row of width 2. The tail shrinks with the rows, from 8 bytes to 4, so the record is
         // sound by itself and only its disagreement with the 2 x 2 colour can refuse it.
         const int32_t header[] = {1, 1, 2};
         b.append(reinterpret_cast<const char*>(header), sizeof(header));
         b.append("\x05\x06", 2);
         b.append(4, '\0');
       }},
      {"colour empty",
       [](std::string& b) {
         putInt32(b, kColour + 4, 0);
         putInt32(b, kColour + 8, 0);
       }},
  };
  expectAllRefused(bytes, damages, [](const auto& path) { return KPSmudgeStep::read(path).has_value(); });
}

TEST(BrushStepFilesTest, DamagedRetouchStepsAreRefused) {
  const std::string bytes = bytesOf(golden("retouch_step.bin"));
  // 4 bytes of kind, a 12-byte header, 8 of pixels and 5 after them; the row count is therefore at
  // 8 and the width at 12.
  ASSERT_EQ(bytes.size(), 29u);
  // Cutting at 20 leaves 4 + 12 + 4 bytes, one pixel of two. Nine rows would need 9 x 2 x 4 = 72
  // pixel bytes where 8 are present.
  const std::vector<Damage> damages{
      {"empty", [](std::string& b) { b.clear(); }},
      {"ends inside the kind", [](std::string& b) { b.resize(3); }},
      {"ends after the kind", [](std::string& b) { b.resize(4); }},
      {"unknown kind 2", [](std::string& b) { putInt32(b, 0, 2); }},
      {"negative kind", [](std::string& b) { putInt32(b, 0, -1); }},
      {"image claims a vast size",
       [](std::string& b) {
         putInt32(b, 8, 1 << 20);
         putInt32(b, 12, 1 << 20);
       }},
      {"image claims more rows than present", [](std::string& b) { putInt32(b, 8, 9); }},
      {"image cut in its pixels", [](std::string& b) { b.resize(20); }},
      {"image empty",
       [](std::string& b) {
         putInt32(b, 8, 0);
         putInt32(b, 12, 0);
       }},
  };
  expectAllRefused(bytes, damages, [](const auto& path) { return KPRetouchStep::read(path).has_value(); });
  testsupport::TempDir dir;
  std::string unknown = bytes;
  // The image stays sound, so readKind has to reject the kind by its value, not because the file
  // is short.
  putInt32(unknown, 0, 7);
  writeBytes(dir.path() / "action2", unknown);
  EXPECT_FALSE(KPRetouchStep::readKind(dir.path() / "action2"));
}

// A write that fails leaves an earlier file at the path as it was.
TEST(BrushStepFilesTest, AFailedWriteLeavesTheOldFile) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "action1";
  writeBytes(path, "old");
  // The fault point is shared state that stays set across both writes, so each has to fail before
  // its rename replaces the old file.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  const bool smudge = goldenSmudge().write(path);
  const bool retouch = goldenRetouch().write(path);
  // Cleared before the remaining writes, which must fail for their own reasons: a missing folder
  // and mismatched sizes.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  EXPECT_FALSE(smudge);
  EXPECT_FALSE(retouch);
  EXPECT_EQ(bytesOf(path), "old");
  EXPECT_FALSE(goldenSmudge().write(dir.path() / "no-such-folder" / "action1"));
  KPSmudgeStep mismatched = goldenSmudge();
  // A 1 x 2 alpha beside the 2 x 2 colour is refused, and no file is left behind at the path.
  mismatched.alpha = std::make_shared<oZImage8Bit>(plat::Size{1, 2});
  EXPECT_FALSE(mismatched.write(dir.path() / "action2"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "action2"));
}

}  // namespace brushstepfiles
