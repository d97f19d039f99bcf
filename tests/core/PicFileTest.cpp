/*
 * Checks how oZImage writes and reads its .pic record, through streams and through files on disk.
 * fillSample builds an image in memory and kSamplePic holds the same image as hand-laid bytes, so
 * writing is compared with known bytes and reading can start without the writer. Damaged records
 * are cut or patched copies of those bytes, and a refused read must leave the target image as it
 * was. LogCapture takes over the log sink while it lives, to show that a refusal is also logged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "platform/foundation/Log.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

oZRGBAColor rgba(int r, int g, int b, int a) {
  oZRGBAColor c;
  return oZSetRGBA(c, r, g, b, a);
}

// 3 x 2, pixel (x, y) = (10x + y, 1, 2, 255 - x), so one pixel is not opaque.
void fillSample(oZImage& image) {
  // Alpha falls by one per column, so pixel (2, 1) becomes (21, 1, 2, 253).
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) image.setPixelAndAlphaXY(rgba(10 * x + y, 1, 2, 255 - x), x, y);
  }
  image.checkAlpha();
}

// Integers take 4 bytes, lowest byte first: 12 header bytes, 3 * 2 * 4 = 24 pixel bytes, 8 for two
// row starts and 1 flag make 45. Row starts count pixels, so row 1 starts at 3. Tests below patch
// this by offset and depend on the layout.
const Bytes kSamplePic = {
    1, 0, 0, 0,   2,  0, 0, 0,   3,  0, 0, 0,    // format, height, width
    0, 1, 2, 255, 10, 1, 2, 254, 20, 1, 2, 253,  // row 0
    1, 1, 2, 255, 11, 1, 2, 254, 21, 1, 2, 253,  // row 1
    0, 0, 0, 0,   3,  0, 0, 0,                   // row starts
    1,                                           // hasAlpha
};

std::string text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

Bytes bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    // The sink holds this, so the object must stay in place until the destructor replaces the
    // sink. Each line arrives as a view and is copied to outlast the call.
    plat::setLogSink([this](plat::LogLevel, std::string_view line) { lines_.emplace_back(line); });
  }
  ~LogCapture() { plat::setLogSink({}); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

TEST(PicFile, WritesTheFixedLayout) {
  oZImage image(3, 2);
  fillSample(image);
  std::ostringstream out;
  ASSERT_TRUE(image.serializeToFile(out));
  EXPECT_EQ(bytesOf(out.str()), kSamplePic);
  EXPECT_EQ(out.str().size(), 45u);
  // Writing to a stream leaves both dirty marks set.
  EXPECT_TRUE(image.isDirty());
  EXPECT_TRUE(image.isAlphaDirty());
}

TEST(PicFile, ReadsItBackInsideALargerStream) {
  std::istringstream in("prefix" + text(kSamplePic) + "tail");
  // Skips the six bytes of "prefix", so the reader has to work from the current position and not
  // from the start of the stream.
  in.ignore(6);
  oZImage image;
  ASSERT_TRUE(image.deserializeFromFile(in));
  EXPECT_EQ(image.getWidth(), 3);
  EXPECT_EQ(image.getHeight(), 2);
  EXPECT_TRUE(image.hasAlpha());
  std::ostringstream again;
  image.serializeToFile(again);
  EXPECT_EQ(bytesOf(again.str()), kSamplePic);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "tail") << "the reader stops at the end of its record";
}

TEST(PicFile, RowTableIsRebuiltFromTheWidth) {
  Bytes bytes = kSamplePic;
  // Row starts begin at 12 + 24 = 36, so byte 40 is the low byte of row 1's start and turns 3 into
  // 99.
  bytes[40] = 99;  // a wrong stored row start
  bytes.back() = 0;
  std::istringstream in(text(bytes));
  oZImage image;
  ASSERT_TRUE(image.deserializeFromFile(in));
  EXPECT_EQ(image.yIndexes()[1], 3);
  EXPECT_FALSE(image.hasAlpha());
}

TEST(PicFile, RoundTripThroughAFile) {
  testsupport::TempDir dir;
  const auto path = dir / "startMask.pic";
  oZImage image(3, 2);
  fillSample(image);
  ASSERT_TRUE(image.serializeToPath(path));
  EXPECT_EQ(std::filesystem::file_size(path), 45u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file left";

  oZImage back;
  ASSERT_TRUE(back.deserializeFromPath(path));
  EXPECT_EQ(Bytes(back.pixelArray(), back.pixelArray() + 24),
            Bytes(image.pixelArray(), image.pixelArray() + 24));
  EXPECT_TRUE(back.hasAlpha());
  EXPECT_FALSE(back.deserializeFromPath(dir / "missing.pic"));
}

TEST(PicFile, RejectsBadFilesAndKeepsTheImage) {
  // Patches one 32-bit field in a copy of the sample, low byte first. Offset 4 is the height and 8
  // the width; 0xFFFFFFFE is -2 as a signed number.
  auto withInt = [](size_t offset, uint32_t value) {
    Bytes bytes = kSamplePic;
    for (int i = 0; i < 4; ++i)
      bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The cut at 30 leaves 18 of the 24 pixel bytes. Height 3000 asks for 3000 * 3 * 4 = 36000 pixel
  // bytes from a 45-byte stream.
  const Case cases[] = {
      {"empty", {}},
      {"header cut", Bytes(kSamplePic.begin(), kSamplePic.begin() + 10)},
      {"pixels cut", Bytes(kSamplePic.begin(), kSamplePic.begin() + 30)},
      {"flag missing", Bytes(kSamplePic.begin(), kSamplePic.end() - 1)},
      {"negative height", withInt(4, 0xFFFFFFFE)},
      {"negative width", withInt(8, 0x80000000)},
      {"size beyond the limit", withInt(8, 40000)},
      {"size larger than the file", withInt(4, 3000)},
  };
  for (const Case& c : cases) {
    oZImage image(1, 1);
    // The size and the value 7 occur nowhere in the sample's header or alphas, so a partly applied
    // read would show.
    image.fillWithColor(rgba(7, 7, 7, 7));
    LogCapture log;
    std::istringstream in(text(c.bytes));
    EXPECT_FALSE(image.deserializeFromFile(in)) << c.name;
    EXPECT_FALSE(log.lines().empty()) << c.name;
    EXPECT_EQ(image.getWidth(), 1) << c.name;
    EXPECT_EQ(image.getPixelY(0, 0)[3], 7) << c.name;
  }
}

TEST(PicFile, EveryTruncationIsRefused) {
  // Stops at 44 bytes, because all 45 form a valid record.
  for (size_t length = 0; length < kSamplePic.size(); ++length) {
    oZImage image;
    std::istringstream in(text(Bytes(kSamplePic.begin(), kSamplePic.begin() + static_cast<long>(length))));
    EXPECT_FALSE(image.deserializeFromFile(in)) << length;
  }
}

TEST(PicFile, EmptyImageRoundTrips) {
  oZImage empty;
  std::stringstream io;
  ASSERT_TRUE(empty.serializeToFile(io));
  // 12 header bytes and the flag remain when there are no pixels or rows.
  EXPECT_EQ(io.str().size(), 13u);
  oZImage back(2, 2);
  ASSERT_TRUE(back.deserializeFromFile(io));
  EXPECT_TRUE(back.isEmpty());
}

}  // namespace
