/*
 * Checks the single-channel image: creation, clamped access, exchange with RGBA images,
 * resampling, and its raw and compressed file forms. Small helpers move pixel values into and out
 * of byte vectors, so whole images are compared at once. Two fixed byte samples of the same 3 x 2
 * picture pin the file forms, and the rejection tests cut or patch those samples. Log output goes
 * through a process-wide sink, which a scoped capture object takes over while it lives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "platform/foundation/Log.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

oZRGBAColor rgba(int r, int g, int b, int a) {
  oZRGBAColor c;
  return oZSetRGBA(c, r, g, b, a);
}

// Relies on pixels lying row after row without padding. The cast comes before the multiplication
// so that the product is formed in size_t and not in int.
Bytes valuesOf(const oZImage8Bit& image) {
  return {image.pixelBuffer(), image.pixelBuffer() + static_cast<size_t>(image.width()) * image.height()};
}

// Copies without a bounds check: the image must already hold at least as many pixels as there are
// values.
void setValues(oZImage8Bit& image, const Bytes& values) {
  std::copy(values.begin(), values.end(), image.pixelBuffer());
}

std::string text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}
Bytes bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

// 3 x 2 with values 1..6.
const Bytes kSampleRaw = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 3, 0, 0, 0};
// The same picture in compressed form: 16 header bytes, whose last field (7) counts the packed
// bytes after it. It carries no row table, unlike the raw form.
const Bytes kSampleCompressed = {2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 134, 1, 2, 3, 4, 5, 6};

oZImage8Bit sampleImage() {
  oZImage8Bit image(plat::Size{3, 2});
  setValues(image, {1, 2, 3, 4, 5, 6});
  return image;
}

// Collects log lines while it lives. The sink is shared by the whole process and holds this
// object's address, so keep one capture at a time and do not copy or move it.
class LogCapture {
 public:
  LogCapture() {
    // The view is copied into a string because its text need not outlive the call.
    plat::setLogSink([this](plat::LogLevel, std::string_view line) { lines_.emplace_back(line); });
  }
  // Must run before the object goes away, since the installed lambda would otherwise write through
  // a dangling pointer.
  ~LogCapture() { plat::setLogSink({}); }
  bool empty() const { return lines_.empty(); }

 private:
  std::vector<std::string> lines_;
};

TEST(Image8Bit, CreationFillsAndBuildsTheRowTable) {
  const oZImage8Bit none;
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.size(), (plat::Size{0, 0}));
  // The fractional width 4.7 is cut to 4, not rounded to 5. That gives 4 x 3 = 12 pixels, and the
  // row table holds each row's first index: 0, 4, 8.
  const oZImage8Bit image(plat::Size{4.7, 3}, 9);
  EXPECT_EQ(image.size(), (plat::Size{4, 3}));
  EXPECT_EQ(valuesOf(image), Bytes(12, 9));
  EXPECT_EQ((std::vector<int32_t>(image.yIndex(), image.yIndex() + 3)), (std::vector<int32_t>{0, 4, 8}));
  // A negative side and an excessive one both give an empty image rather than an exception.
  EXPECT_TRUE(oZImage8Bit(plat::Size{-2, 3}).isEmpty());
  EXPECT_TRUE(oZImage8Bit(plat::Size{1e9, 3}).isEmpty());
}

TEST(Image8Bit, ClampedAccess) {
  oZImage8Bit image(plat::Size{10, 10});
  image.setPixelXY(42, 0, 9);
  // Each coordinate is clamped on its own: (-5, 1000) becomes (0, 9), whose index is 9 x 10 + 0 =
  // 90.
  EXPECT_EQ(image.getPixelY(-5, 1000), 42);
  EXPECT_EQ(image.getPixelIndexY(-5, 1000), 90);
  EXPECT_EQ(image.getPixelFromIndex(90), 42);
  // Valid indices end at 99; one past the end reads as 0.
  EXPECT_EQ(image.getPixelFromIndex(100), 0);
  // Writes are clamped too: (30, -3) lands on (9, 0).
  image.setPixelXY(7, 30, -3);
  EXPECT_EQ(*image.getBufferY(9, 0), 7);
  oZImage8Bit empty;
  // With no pixel to clamp to, a write does nothing, a value reads as 0 and the buffer pointer is
  // null.
  empty.setPixelXY(1, 0, 0);
  EXPECT_EQ(empty.getPixelY(0, 0), 0);
  EXPECT_EQ(empty.getBufferY(0, 0), nullptr);
}

TEST(Image8Bit, LoadsAChannelOrTheLuma) {
  oZImage rgbaImage(2, 1);
  rgbaImage.setPixelAndAlphaXY(rgba(10, 200, 30, 40), 0, 0);
  rgbaImage.setPixelAndAlphaXY(rgba(255, 255, 255, 0), 1, 0);
  oZImage8Bit image;
  image.loadImage(rgbaImage);
  // The usual 0.299, 0.587 and 0.114 weights give 2.99 + 117.4 + 3.42 = 123.81 for the first
  // pixel, stored as 123. Alpha plays no part: the second pixel has alpha 0 and still reads 255.
  EXPECT_EQ(valuesOf(image), (Bytes{123, 255}));
  for (int channel = 0; channel < 4; ++channel) {
    image.loadImageChannel(rgbaImage, channel);
    EXPECT_EQ(image.getPixelY(0, 0), (Bytes{10, 200, 30, 40}[static_cast<size_t>(channel)])) << channel;
  }
  EXPECT_EQ(image.size(), (plat::Size{2, 1}));
}

TEST(Image8Bit, ChannelExchangeWithAnRGBAImage) {
  oZImage rgbaImage(2, 2);
  rgbaImage.fillWithColor(rgba(1, 2, 3, 100));
  rgbaImage.setAlpha(100);
  // Without this precondition the later check that the flag is cleared would prove nothing.
  ASSERT_TRUE(rgbaImage.hasAlpha());

  const oZImage8Bit opaque(plat::Size{2, 2}, 255);
  opaque.copyToChannel(rgbaImage, 0);
  EXPECT_EQ(rgbaImage.getPixelY(1, 1)[0], 255);
  EXPECT_EQ(rgbaImage.getPixelY(1, 1)[3], 100) << "only the red bytes change";
  EXPECT_TRUE(rgbaImage.isDirty());

  opaque.copyToChannel(rgbaImage, 3);
  EXPECT_FALSE(rgbaImage.hasAlpha()) << "an all-255 alpha makes the image opaque";
  EXPECT_TRUE(rgbaImage.isAlphaDirty());

  // A single value below 255 is enough to bring the alpha flag back.
  oZImage8Bit partial(plat::Size{2, 2}, 255);
  partial.setPixelXY(254, 1, 1);
  partial.copyToChannel(rgbaImage, 3);
  EXPECT_TRUE(rgbaImage.hasAlpha());

  oZImage8Bit readBack(plat::Size{2, 2});
  readBack.copyFromChannel(rgbaImage, 2);
  EXPECT_EQ(valuesOf(readBack), Bytes(4, 3));

  // Sizes must match for an exchange in either direction. On a mismatch nothing is copied: green
  // stays 2 and the 3 x 2 image keeps its zeros.
  oZImage8Bit wrongSize(plat::Size{3, 2}, 0);
  wrongSize.copyToChannel(rgbaImage, 1);
  wrongSize.copyFromChannel(rgbaImage, 1);
  EXPECT_EQ(rgbaImage.getPixelY(0, 0)[1], 2);
  EXPECT_EQ(valuesOf(wrongSize), Bytes(6, 0));
}

TEST(Image8Bit, CopyTakesSizeAndValues) {
  oZImage8Bit copy(plat::Size{1, 1});
  copy.copy(sampleImage());
  EXPECT_EQ(copy.size(), (plat::Size{3, 2}));
  EXPECT_EQ(valuesOf(copy), (Bytes{1, 2, 3, 4, 5, 6}));
  // Copying an image onto itself must keep its values, which would be lost if the target were
  // cleared before the source was read.
  copy.copy(copy);
  EXPECT_EQ(valuesOf(copy), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(Image8Bit, BilinearResampling) {
  oZImage8Bit source(plat::Size{2, 2});
  setValues(source, {0, 255, 0, 255});
  oZImage8Bit wide;
  wide.interpolateFromToSize(source, {4, 4});
  for (int y = 0; y < 4; ++y) {
    // Columns map to source positions 0, 0.5, 1 and 1.5. The second blends 0 and 255 to about
    // 127.5, cut to 127; the last lies beyond the final source column and repeats it.
    EXPECT_EQ(Bytes(wide.pixelBuffer() + 4 * y, wide.pixelBuffer() + 4 * y + 4), (Bytes{0, 127, 255, 255}))
        << y;
  }

  oZImage8Bit tall(plat::Size{1, 2});
  setValues(tall, {100, 200});
  oZImage8Bit stretched;
  stretched.interpolateFromToSize(tall, {1, 4});
  EXPECT_EQ(valuesOf(stretched), (Bytes{100, 150, 200, 200}));  // (4999·100 + 5000·200) / 9999

  oZImage8Bit shrunk;
  shrunk.interpolateFromToSize(sampleImage(), {1, 1});
  // Shrinking samples positions instead of averaging areas, so one pixel takes the top-left value
  // 1, not the mean 3.5.
  EXPECT_EQ(valuesOf(shrunk), (Bytes{1}));
}

TEST(Image8Bit, ResamplingAtTheCurrentSizeNeverReadsPastASmallerSource) {
  oZImage8Bit image(plat::Size{4, 4}, 50);
  oZImage8Bit small(plat::Size{2, 2}, 200);
  // The target already has the requested size but the source is smaller, so having the right size
  // must not be mistaken for permission to copy 16 values out of 4.
  image.interpolateFromToSize(small, {4, 4});
  EXPECT_EQ(valuesOf(image), Bytes(16, 200));
  oZImage8Bit same(plat::Size{2, 2}, 0);
  same.interpolateFromToSize(small, {2, 2});
  EXPECT_EQ(valuesOf(same), Bytes(4, 200));
  // Source and target are the same object, so the old pixels must stay readable until the new ones
  // are computed.
  same.interpolateFromToSize(same, {4, 2});
  EXPECT_EQ(valuesOf(same), Bytes(8, 200));
  same.interpolateFromToSize(small, {0, 3});
  EXPECT_TRUE(same.isEmpty());
}

TEST(Image8Bit, CleanedUpImageHasNoSizeLeft) {
  oZImage8Bit image(plat::Size{2, 2}, 0);
  image.cleanUp();
  EXPECT_EQ(image.size(), (plat::Size{0, 0}));
  oZImage rgbaImage(2, 2);
  rgbaImage.setAlpha(10);
  // The cleaned-up image is 0 x 0 and the target 2 x 2, so this falls under the size mismatch rule
  // and leaves alpha alone.
  image.copyToChannel(rgbaImage, 3);
  EXPECT_TRUE(rgbaImage.hasAlpha()) << "no values were written, so nothing became opaque";
  std::ostringstream out;
  image.serializeCompressedToFile(out);
  // The four 4-byte header fields are written even without pixels, followed by no data.
  EXPECT_EQ(out.str().size(), 16u);
}

TEST(Image8Bit, RawAndCompressedFormsAreFixed) {
  const oZImage8Bit image = sampleImage();
  std::ostringstream raw;
  ASSERT_TRUE(image.serializeToFile(raw));
  EXPECT_EQ(bytesOf(raw.str()), kSampleRaw);
  std::ostringstream compressed;
  ASSERT_TRUE(image.serializeCompressedToFile(compressed));
  EXPECT_EQ(bytesOf(compressed.str()), kSampleCompressed);

  for (const Bytes& form : {kSampleRaw, kSampleCompressed}) {
    oZImage8Bit back;
    std::istringstream in(text(form));
    ASSERT_TRUE(back.deserializeCompressedFromFile(in)) << "the compressed reader takes both forms";
    EXPECT_EQ(valuesOf(back), valuesOf(image));
    // The second row starts at index 3, the width, so the row table is usable after reading either
    // form.
    EXPECT_EQ(back.yIndex()[1], 3);
  }
  oZImage8Bit back;
  std::istringstream in(text(kSampleRaw));
  ASSERT_TRUE(back.deserializeFromFile(in));
  EXPECT_EQ(valuesOf(back), valuesOf(image));
}

TEST(Image8Bit, FullMaskCompressesToItsRuns) {
  testsupport::TempDir dir;
  const oZImage8Bit mask(plat::Size{1000, 1000}, 255);
  const auto path = dir / "layerMask";
  ASSERT_TRUE(mask.serializeCompressedToPath(path));
  // 16 header bytes and 15626 packed bytes stand for a million equal values.
  EXPECT_EQ(std::filesystem::file_size(path), 16u + 15626u);
  oZImage8Bit back;
  ASSERT_TRUE(back.deserializeCompressedFromPath(path));
  EXPECT_EQ(back.size(), (plat::Size{1000, 1000}));
  EXPECT_EQ(valuesOf(back), valuesOf(mask));

  const auto grayPath = dir / "mask.gray";
  ASSERT_TRUE(sampleImage().serializeToPath(grayPath));
  EXPECT_EQ(std::filesystem::file_size(grayPath), kSampleRaw.size());
  // The target still holds the million-pixel mask, so reading must also shrink it to 3 x 2.
  ASSERT_TRUE(back.deserializeFromPath(grayPath));
  EXPECT_EQ(valuesOf(back), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(back.deserializeCompressedFromPath(dir / "missing"));
}

TEST(Image8Bit, RejectsBadFilesAndKeepsTheImage) {
  // Overwrites four bytes in little-endian order on a copy; the samples stay intact for the next
  // case.
  auto withInt = [](Bytes bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  // The length must not exceed the sample's size, since the end iterator is formed without a
  // check.
  auto cut = [](const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Offsets follow the header: 4 and 8 hold height and width, 12 the packed byte count. In
  // "compressed data cut" the count is patched to 4 to match the 4 bytes left after the header, so
  // the refusal has to come from unpacking. "Too short for the size" asks for 3 x 3 = 9 values
  // where the data yields 6.
  const Case cases[] = {
      {"empty", {}},
      {"raw header cut", cut(kSampleRaw, 6)},
      {"raw values cut", cut(kSampleRaw, 15)},
      {"raw row table cut", cut(kSampleRaw, kSampleRaw.size() - 1)},
      {"raw negative width", withInt(kSampleRaw, 8, 0xFFFFFFFF)},
      {"raw size larger than the file", withInt(kSampleRaw, 4, 5000)},
      {"compressed size beyond the limit", withInt(kSampleCompressed, 8, 0x7FFFFFFF)},
      {"compressed huge size, tiny data", withInt(withInt(kSampleCompressed, 4, 16000), 8, 16000)},
      {"compressed count missing", cut(kSampleCompressed, 14)},
      {"compressed count beyond the file", withInt(kSampleCompressed, 12, 100)},
      {"compressed negative count", withInt(kSampleCompressed, 12, 0xFFFFFFF0)},
      {"compressed data cut", withInt(cut(kSampleCompressed, 20), 12, 4)},
      {"compressed data too short for the size", withInt(kSampleCompressed, 4, 3)},
  };
  for (const Case& c : cases) {
    // The single pixel 77 is a marker: a reader that changed the image before it had checked the
    // whole file would lose it.
    oZImage8Bit image(plat::Size{1, 1}, 77);
    LogCapture log;
    std::istringstream in(text(c.bytes));
    EXPECT_FALSE(image.deserializeCompressedFromFile(in)) << c.name;
    EXPECT_FALSE(log.empty()) << c.name;
    EXPECT_EQ(valuesOf(image), Bytes{77}) << c.name;
  }
}

TEST(Image8Bit, EveryTruncationIsRefused) {
  for (const Bytes& form : {kSampleRaw, kSampleCompressed}) {
    // The full length is left out because the whole sample is valid; each shorter prefix must
    // fail.
    for (size_t length = 0; length < form.size(); ++length) {
      oZImage8Bit image;
      std::istringstream in(text(Bytes(form.begin(), form.begin() + static_cast<long>(length))));
      EXPECT_FALSE(image.deserializeCompressedFromFile(in)) << form[0] << " cut at " << length;
    }
  }
}

TEST(Image8Bit, GarbagePackedDataIsReadOrRefusedWhole) {
  // The fixed seed makes each run try the same 300 files, so a failing trial number can be
  // reproduced.
  std::mt19937 generator(11);
  for (int trial = 0; trial < 300; ++trial) {
    // A well-formed header for 8 x 8 pixels with 40 packed bytes; just the packed bytes are
    // random, so the trials reach the unpacking code.
    Bytes file = {2, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 40, 0, 0, 0};
    for (int i = 0; i < 40; ++i) file.push_back(static_cast<uint8_t>(generator()));
    oZImage8Bit image;
    std::istringstream in(text(file));
    // Keeps refusal messages out of the test output; what it collects is not checked.
    const LogCapture quiet;
    if (image.deserializeCompressedFromFile(in)) {
      EXPECT_EQ(image.size(), (plat::Size{8, 8})) << trial;
    } else {
      EXPECT_TRUE(image.isEmpty()) << trial;
    }
  }
}

}  // namespace
