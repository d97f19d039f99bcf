/*
 * Pins the pixel arithmetic of images and bitmap contexts with tiny pictures whose bytes can be
 * worked out by hand. An image holds straight RGBA while a context's memory holds premultiplied
 * values, so the expected numbers depend on which side is read. The context tests paint, write
 * into the same memory as its caller, and paint again, which covers sharing in both directions.
 * The last test takes an image through a PNG file and back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "GraphicsTestSupport.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageFiles.h"
#include "support/TempDir.h"

using namespace plat;
using namespace plat::graphics;

TEST(Image, PremultiplyAndBackRoundToNearest) {
  // A channel is premultiplied as round(c * a / 255) and restored as round(p * 255 / a), so low
  // alpha loses detail: 191 at alpha 3 becomes 2 (from 2.25) and returns as 170. At alpha 0 there
  // is nothing to divide by, and the colour comes back as zeros.
  struct Case {
    Rgba8 straight;
    Rgba8 premultiplied;
    Rgba8 back;
  } cases[] = {
      {{255, 128, 0, 255}, {255, 128, 0, 255}, {255, 128, 0, 255}},
      {{255, 255, 255, 128}, {128, 128, 128, 128}, {255, 255, 255, 128}},
      {{200, 100, 1, 51}, {40, 20, 0, 51}, {200, 100, 0, 51}},
      {{255, 77, 3, 1}, {1, 0, 0, 1}, {255, 0, 0, 1}},
      {{90, 90, 90, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{128, 191, 64, 3}, {2, 2, 1, 3}, {170, 170, 85, 3}},
  };
  for (const Case& c : cases) {
    Image image(1, 1);
    image.setPixelAt(0, 0, c.straight);
    const std::vector<uint8_t> premultiplied = image.premultipliedPixels();
    EXPECT_EQ((Rgba8{premultiplied[0], premultiplied[1], premultiplied[2], premultiplied[3]}),
              c.premultiplied);
    auto back = Image::fromPremultipliedRGBA(1, 1, premultiplied);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelAt(0, 0), c.back);
  }
}

TEST(Image, EveryExifOrientationTurnsUpright) {
  // A 3 x 2 picture stored so that each orientation shows the same upright
  // picture: where its top-left (A) and top-right (B) pixels end up.
  const Rgba8 a{1, 0, 0, 255}, b{2, 0, 0, 255};
  // A lands on one corner and B on a neighbouring one, which tells the eight orientations apart.
  // Right stores A at the bottom left and B at the top left, so a quarter turn clockwise puts both
  // on the top row.
  struct Case {
    Orientation orientation;
    std::pair<int, int> storedA, storedB;  // where A and B are stored
  } cases[] = {
      {Orientation::Up, {0, 0}, {2, 0}},
      {Orientation::UpMirrored, {2, 0}, {0, 0}},
      {Orientation::Down, {2, 1}, {0, 1}},
      {Orientation::DownMirrored, {0, 1}, {2, 1}},
      {Orientation::LeftMirrored, {0, 0}, {0, 2}},
      {Orientation::Right, {0, 2}, {0, 0}},
      {Orientation::RightMirrored, {1, 2}, {1, 0}},
      {Orientation::Left, {1, 0}, {1, 2}},
  };
  for (const Case& c : cases) {
    // Four of the orientations swap the axes: their pixels lie as 2 x 3, while size() still
    // reports the upright 3 x 2.
    const bool swapped = orientationSwapsAxes(c.orientation);
    Image stored(swapped ? 2 : 3, swapped ? 3 : 2, 1, c.orientation);
    stored.setPixelAt(c.storedA.first, c.storedA.second, a);
    stored.setPixelAt(c.storedB.first, c.storedB.second, b);
    EXPECT_EQ(stored.size(), (Size{3, 2})) << static_cast<int>(c.orientation);
    const Image upright = stored.uprightImage();
    EXPECT_EQ(upright.orientation(), Orientation::Up);
    ASSERT_EQ(upright.pixelWidth(), 3);
    EXPECT_EQ(upright.pixelAt(0, 0), a) << static_cast<int>(c.orientation);
    EXPECT_EQ(upright.pixelAt(2, 0), b) << static_cast<int>(c.orientation);
  }
  // EXIF numbers run from 1 to 8; values outside that range fall back to Up.
  EXPECT_EQ(orientationFromExif(0), Orientation::Up);
  EXPECT_EQ(orientationFromExif(9), Orientation::Up);
  EXPECT_EQ(orientationFromExif(6), Orientation::Right);
}

TEST(Image, RejectsBuffersThatCannotHoldThePixels) {
  std::vector<uint8_t> bytes(2 * 2 * 4, 7);
  EXPECT_TRUE(Image::fromRGBA(2, 2, bytes));
  EXPECT_FALSE(Image::fromRGBA(2, 3, bytes));
  // Row 1 would start at byte 12 and end at 20, past the 16 there are.
  EXPECT_FALSE(Image::fromRGBA(2, 2, bytes, 12)) << "stride longer than the buffer allows";
  EXPECT_FALSE(Image::fromRGBA(2, 2, bytes, 4)) << "stride shorter than a row";
  EXPECT_FALSE(Image::fromRGBA(-1, 2, bytes));
  // The pixel count is 2^40, which wraps to 0 in 32 bits, so a narrow size check would let this
  // through.
  EXPECT_FALSE(Image::fromRGBA(1 << 20, 1 << 20, bytes));
  EXPECT_TRUE(Image(0, 5).isEmpty());

  std::vector<uint8_t> padded{1, 2, 3, 4, 99, 99, 5, 6, 7, 8, 99, 99};
  // Stride 6 is a 4-byte row and 2 bytes of padding, so row 1 starts at byte 6 and the 99s must
  // not turn up as pixels.
  auto image = Image::fromRGBA(1, 2, padded, 6);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelAt(0, 1), (Rgba8{5, 6, 7, 8}));
}

TEST(Image, TemplateTintKeepsAlphaAndReplacesColour) {
  Image image(2, 1);
  image.setPixelAt(0, 0, {10, 20, 30, 255});
  image.setPixelAt(1, 0, {200, 0, 0, 100});
  // The image's alpha is multiplied by the tint's: 255 * 0.5 = 127.5 rounds to 128, and 100 * 0.5
  // = 50.
  const Image tinted = image.tintedAsTemplate({0, 0, 1, 0.5});
  EXPECT_EQ(tinted.pixelAt(0, 0), (Rgba8{0, 0, 255, 128}));
  EXPECT_EQ(tinted.pixelAt(1, 0), (Rgba8{0, 0, 255, 50}));
}

TEST(BitmapContext, MemoryIsRgbaInRowOrder) {
  auto context = BitmapContext::create(3, 2);
  ASSERT_TRUE(context);
  context->setFillColor({1, 0.5, 0, 1});
  context->fillRect({1, 1, 1, 1});
  const auto data = context->data();
  EXPECT_EQ(context->bytesPerRow(), 12);
  const size_t at = 1 * 12 + 1 * 4;
  EXPECT_EQ((std::vector<uint8_t>(data.begin() + at, data.begin() + at + 4)),
            (std::vector<uint8_t>{255, 128, 0, 255}));
  EXPECT_EQ(data[0 + 3], 0);
  EXPECT_EQ(context->makeImage().pixelAt(1, 1), (Rgba8{255, 128, 0, 255}));
}

TEST(BitmapContext, DrawsIntoCallerMemoryAndSeesCallerChanges) {
  const int stride = 4 * 4 + 3;  // padded rows
  std::vector<uint8_t> memory(stride * 2, 0xAB);
  // Clears just the 16 pixel bytes of each row; the 3 padding bytes keep 0xAB as a marker for the
  // check below.
  for (int y = 0; y < 2; ++y) std::fill_n(memory.begin() + y * stride, 16, 0);
  auto context = BitmapContext::createWithData(memory, 4, 2, stride);
  ASSERT_TRUE(context);
  // The caller paints pixel (3, 0) opaque blue itself, then half-transparent
  // white is drawn over the whole bitmap.
  memory[12] = 0, memory[13] = 0, memory[14] = 255, memory[15] = 255;
  context->setFillColor({1, 1, 1, 0.5});
  context->fillRect({0, 0, 4, 2});
  // The memory is read with no further call on the context, so the drawing must have arrived when
  // fillRect returned. Over an empty pixel half white leaves 128; over the opaque blue one, blue
  // stays 127 + 128 = 255.
  EXPECT_EQ(memory[0], 128);
  EXPECT_EQ(memory[3], 128);
  EXPECT_EQ((std::vector<uint8_t>(memory.begin() + 12, memory.begin() + 16)),
            (std::vector<uint8_t>{128, 128, 255, 255}));
  for (int y = 0; y < 2; ++y)
    for (int k = 16; k < stride; ++k) EXPECT_EQ(memory[y * stride + k], 0xAB) << "padding is never written";

  std::vector<uint8_t> tooSmall(4 * 4 * 2 - 1);
  EXPECT_FALSE(BitmapContext::createWithData(tooSmall, 4, 2, 16));
  // 36 bytes are enough for both rows, so only the stride, which is no multiple of 4, can cause
  // the refusal.
  std::vector<uint8_t> oddRows(18 * 2);
  EXPECT_FALSE(
      BitmapContext::createWithData(oddRows, 4, 2, 18, {.kind = BitmapKind::PremultipliedFirstLittle}))
      << "memory drawn directly needs aligned rows";
  EXPECT_FALSE(BitmapContext::create(0, 10));
}

TEST(BitmapContext, OwnMemoryStartsClearShowsEveryDrawingAndKeepsCallerChanges) {
  const BitmapOptions cases[] = {{.sync = MemorySync::EveryCall},
                                 {.sync = MemorySync::OnAccess},
                                 {.kind = BitmapKind::PremultipliedFirstLittle}};
  for (const BitmapOptions& options : cases) {
    auto context = BitmapContext::create(3, 2, options);
    ASSERT_TRUE(context);
    const bool blueFirst = options.kind == BitmapKind::PremultipliedFirstLittle;
    const auto fresh = context->data();
    EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(), [](uint8_t byte) { return byte == 0; }));
    context->setFillColor({0, 0, 1, 1});
    context->fillRect({0, 0, 1, 1});
    context->setFillColor({0, 1, 0, 1});
    context->fillRect({2, 1, 1, 1});
    EXPECT_EQ(graphicstest::pixel(*context, 0, 0), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(graphicstest::pixel(*context, 2, 1), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(context->data()[0], blueFirst ? 255 : 0) << "the bytes are in the kind's order";
    // The caller paints pixel (1, 0) opaque red; the next drawing blends over
    // it and over the earlier drawings.
    const auto memory = context->mutableData();
    // Pixel (1, 0) occupies bytes 4 to 7. Red is byte 4 in RGBA order and byte 6 when blue comes
    // first; green and alpha keep their places.
    memory[blueFirst ? 6 : 4] = 255, memory[5] = 0, memory[blueFirst ? 4 : 6] = 0, memory[7] = 255;
    context->setFillColor({1, 1, 1, 0.5});
    // No call tells the context that its memory was written, so this drawing has to pick the
    // change up itself.
    context->fillRect({0, 0, 3, 2});
    EXPECT_EQ(graphicstest::pixel(*context, 0, 0), (Rgba8{128, 128, 255, 255}));
    EXPECT_EQ(graphicstest::pixel(*context, 1, 0), (Rgba8{255, 128, 128, 255}));
    EXPECT_EQ(graphicstest::pixel(*context, 2, 1), (Rgba8{128, 255, 128, 255}));
    // This pixel was not painted before, so it holds half white over nothing: premultiplied 128s,
    // which the image returns as straight 255 at alpha 128.
    EXPECT_EQ(context->makeImage().pixelAt(0, 1), (Rgba8{255, 255, 255, 128}));
  }
}

TEST(BitmapContext, NoAlphaKindIsOpaqueWithTheLastByteSkipped) {
  auto context = BitmapContext::create(2, 1, {.kind = BitmapKind::NoAlphaSkipLast});
  ASSERT_TRUE(context);
  EXPECT_EQ(graphicstest::pixel(*context, 0, 0), (Rgba8{0, 0, 0, 255}));
  context->setFillColor({0, 0, 1, 0.5});
  context->fillRect({0, 0, 1, 1});
  EXPECT_EQ(graphicstest::pixel(*context, 0, 0), (Rgba8{0, 0, 128, 255}));
  EXPECT_EQ(context->makeImage().pixelAt(0, 0), (Rgba8{0, 0, 128, 255}));
}

TEST(BitmapContext, ScaleMapsPointsToPixelsAndRoundTripsImages) {
  auto context = BitmapContext::create(4, 4, {.scale = 2});
  context->fillRect({0, 0, 1, 1});  // one point = 2 x 2 pixels
  EXPECT_EQ(graphicstest::pixel(*context, 1, 1).a, 255);
  EXPECT_EQ(graphicstest::pixel(*context, 2, 2).a, 0);
  const Image image = context->makeImage();
  EXPECT_EQ(image.size(), (Size{2, 2}));
  // Down is a half turn, so the painted top-left block has to land at the bottom right of the
  // copy.
  auto copy = BitmapContext::createFromImage(image.withOrientation(Orientation::Down));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->scale(), 2);
  EXPECT_EQ(graphicstest::pixel(*copy, 3, 3).a, 255) << "made upright";
  EXPECT_EQ(graphicstest::pixel(*copy, 0, 0).a, 0);
}

TEST(ImageFiles, PngRoundTripKeepsStraightPixels) {
  testsupport::TempDir folder;
  Image image(3, 1);
  image.setPixelAt(0, 0, {10, 200, 30, 255});
  image.setPixelAt(1, 0, {255, 255, 255, 128});
  ASSERT_TRUE(writePng(image, folder / "three.png"));
  auto back = readPng(folder / "three.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, image);

  // The temporary stream closes at the end of this statement, so the file is complete before
  // readPng opens it. The PNG signature is intact, which leaves the failure to what follows it.
  std::ofstream(folder / "broken.png") << "\x89PNG\r\n\x1a\n truncated";
  EXPECT_FALSE(readPng(folder / "broken.png"));
  EXPECT_FALSE(readPng(folder / "missing.png"));
}
