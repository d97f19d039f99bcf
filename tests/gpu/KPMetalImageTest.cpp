/*
 * Checks an image class backed by a GPU texture by running its operations and comparing the bytes
 * read back with values computed on the CPU. Test images are built from a colour per pixel or one
 * flat colour, changed by copies, mirrors, pastes and fills, then read through pixels() or
 * getPixelRepresentation(). Operations come in committing, waiting and encode-only forms, so
 * several tests depend on the order of submission and on when the CPU may look. Two kinds of image
 * also expose memory to the CPU, and those are tested in both directions. The last tests cover
 * alignment arithmetic and saving to picture files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "EngineTest.h"
#include "core/oZImage.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/imageio/ImageFormat.h"
#include "platform/imageio/RasterCodec.h"

using namespace enginetest;
using plat::gpu::PixelFormat;

namespace {

// Adds no state of its own; context_ and dataDir_ come from EngineTest.
class KPMetalImageTest : public EngineTest {};

// Lays the expected bytes out row by row from the top, four per pixel and without padding, so a
// whole image compares with one equality. Pixel (x, y) starts at (y * width + x) * 4: in a 7 by 5
// image, pixel (2, 1) starts at byte 36.
std::vector<uint8_t> cpuPixels(int width, int height, const PixelFunction& pixel) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba value = pixel(x, y);
      out.insert(out.end(), value.begin(), value.end());
    }
  return out;
}

// Copies the bytes out on the assumption that rows are packed at width * 4, the same layout
// cpuPixels builds.
std::vector<uint8_t> toVector(const oZImage& image) {
  return {image.pixelArray(), image.pixelArray() + size_t(image.width()) * size_t(image.height()) * 4};
}

// Expected byte of one channel after a masked write. Callers pass mask & (1 << c), where any
// nonzero result counts as selected: mask 9 takes channels 0 and 3 from the source and keeps 1 and
// 2.
uint8_t mixByte(uint8_t target, uint8_t source, bool selected) {
  return selected ? source : target;
}

}  // namespace

TEST_F(KPMetalImageTest, CreationPathsGiveTheirSizeUsageAndFormat) {
  struct Case {
    const char* name;
    std::shared_ptr<KPMetalImage> image;
    uint32_t width, height, usage;
    // The texture's own format and the one the image reports are separate: images made from a
    // pixel buffer or an existing texture report Invalid although their texture is RGBA8Unorm.
    PixelFormat texture, recorded;
  };
  auto source = makeImage(5, 3, patternPixel);
  // The order matters, since entries 6 and 7 are looked up by index after the loop. Fractions are
  // cut off (6.9 gives 6), but a positive size below one still gives one pixel (0.4 gives 1).
  const Case cases[] = {
      {"size clamps to 1 and truncates", KPMetalImage::createWithSize({0.4, 3.7}), 1, 3, 5,
       PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm},
      {"size and usage", KPMetalImage::createWithSizeAndUsage({6.9, 2}, 7), 6, 2, 7, PixelFormat::RGBA8Unorm,
       PixelFormat::RGBA8Unorm},
      {"single channel",
       KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage({4, 4}, PixelFormat::R16Float, 7), 4, 4,
       7, PixelFormat::R16Float, PixelFormat::R16Float},
      {"decoded picture", KPMetalImage::createWithCIImage(plat::graphics::Image(3, 2)), 3, 2, 7,
       PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm},
      {"shared memory", KPMetalImage::createWithShareableMemoryWithSize({8, 3}), 8, 3, 5,
       PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm},
      {"pixel buffer", KPMetalImage::createCoreVideoImageWithSize({7.5, 2}), 7, 2, 5, PixelFormat::RGBA8Unorm,
       PixelFormat::Invalid},
      {"texture copy", KPMetalImage::createWithTexture(source->texture()), 5, 3, 5, PixelFormat::RGBA8Unorm,
       PixelFormat::Invalid},
      {"texture shared", KPMetalImage::createWithTextureNoCopy(source->texture()), 5, 3, 5,
       PixelFormat::RGBA8Unorm, PixelFormat::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.image->texture());
    EXPECT_EQ(c.image->texture()->width(), c.width);
    EXPECT_EQ(c.image->texture()->height(), c.height);
    EXPECT_EQ(c.image->texture()->usage(), c.usage);
    EXPECT_EQ(c.image->texture()->pixelFormat(), c.texture);
    EXPECT_EQ(c.image->pixelFormat(), c.recorded);
    EXPECT_EQ(c.image->size().width, double(c.width));
  }
  // Sharing must hand back the very same texture object, while the copy must be another object
  // with equal bytes.
  EXPECT_EQ(cases[7].image->texture(), source->texture());
  EXPECT_NE(cases[6].image->texture(), source->texture());
  EXPECT_EQ(pixels(cases[6].image), pixels(source));
}

TEST_F(KPMetalImageTest, ImageWithoutTextureHasZeroSizeAndIgnoresOperations) {
  // A width of exactly 0 gives no texture, unlike 0.4 in the test above, which is raised to 1. An
  // empty picture and a null texture end in the same state.
  for (auto image : {KPMetalImage::createWithSizeAndUsage({0, 5}, 7),
                     KPMetalImage::createWithImage(oZImage()), KPMetalImage::createWithTexture(nullptr)}) {
    EXPECT_FALSE(image->texture());
    EXPECT_EQ(image->size().width, 0.0);
    EXPECT_EQ(image->size().height, 0.0);
    EXPECT_EQ(image->getPixelRepresentation(), nullptr);
    // Nothing can be read back here, so these two calls pass simply by returning without a texture
    // to write to.
    image->copyImageWaitUntilCompleted(makeFilled(2, 2, {1, 2, 3, 4}), true);
    image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 1, 15, true);
  }
}

TEST_F(KPMetalImageTest, UploadAndReadBackKeepRowsFromTheTop) {
  auto image = makeImage(7, 5, patternPixel);
  auto back = image->getPixelRepresentation();
  // An assertion rather than an expectation, because the lines below dereference the result.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 7);
  EXPECT_EQ(back->height(), 5);
  EXPECT_EQ(toVector(*back), cpuPixels(7, 5, patternPixel));
}

TEST_F(KPMetalImageTest, ReadBackWaitsForEarlierWork) {
  auto image = makeFilled(64, 64, {0, 0, 0, 0});
  auto source = makeFilled(64, 64, {10, 20, 30, 40});
  image->copyImage(source);  // committed, not waited for
  // Mask 1 writes red alone, so the expected {255, 20, 30, 40} needs both operations, in this
  // order. A read that overtook them would see the zeros of the first fill, and one between them
  // would see red 10.
  image->fillWithColorRedGreenBlueAlphaChannels(1, 0, 0, 1, 1);
  auto back = image->getPixelRepresentation();
  ASSERT_TRUE(back);
  EXPECT_EQ(toVector(*back), cpuPixels(64, 64, [](int, int) { return Rgba{255, 20, 30, 40}; }));
}

TEST_F(KPMetalImageTest, UpdateTextureNeedsTheExactSizeAndLoadImageReplaces) {
  auto image = makeFilled(4, 4, {9, 9, 9, 9});
  // One row too many is enough for updateTexture to leave the image as it was; there is no scaling
  // or partial upload.
  oZImage other(4, 5);
  image->updateTexture(other);
  EXPECT_EQ(pixels(image), cpuPixels(4, 4, [](int, int) { return Rgba{9, 9, 9, 9}; }));

  oZImage same(4, 4);
  same.fillWithColor(oZRGBAColor{{1, 2, 3, 4}});
  image->updateTexture(same);
  EXPECT_EQ(pixels(image), toVector(same));

  // The picture refused above is accepted here, because loadImage takes on the new size instead of
  // requiring a match.
  image->loadImage(other);
  EXPECT_EQ(image->size().height, 5.0);
  EXPECT_EQ(image->pixelFormat(), PixelFormat::RGBA8Unorm);
}

TEST_F(KPMetalImageTest, CopyResamplesTheSourceOverTheWholeTarget) {
  auto source = makeImage(100, 50, patternPixel);
  auto target = makeFilled(10, 10, {0, 0, 0, 0});
  target->copyImageWaitUntilCompleted(source, true);
  const auto result = pixels(target);
  // Target pixel centres fall halfway between source columns 10x+4 and 10x+5
  // and exactly on source row 5y+2.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Worked for x = 3: the centre 3.5 scales by 10 to 35, the edge between columns 34 and 35,
      // so both weigh the same. For y = 3, 3.5 * 5 = 17.5 is the centre of row 17, so no second
      // row mixes in.
      const Rgba left = patternPixel(10 * x + 4, 5 * y + 2);
      const Rgba right = patternPixel(10 * x + 5, 5 * y + 2);
      const Rgba got = at(result, 10, x, y);
      // An odd sum ends in a half that a byte cannot hold, so the tolerance accepts rounding
      // either way.
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], (left[c] + right[c]) / 2.0, 1.0) << x << "," << y << " c" << c;
    }
  }
}

TEST_F(KPMetalImageTest, ChannelCopyChangesOnlySelectedChannels) {
  const Rgba targetColor{200, 150, 100, 50};
  // Bits 0 to 3 stand for red, green, blue and alpha. The list tries each alone, then colour
  // without alpha (7), red with alpha (9) and all four (15).
  for (int mask : {1, 2, 4, 8, 7, 9, 15}) {
    SCOPED_TRACE(mask);
    auto target = makeFilled(6, 4, targetColor);
    target->copyChannelsChannelsWaitUntilCompleted(makeImage(6, 4, patternPixel), mask, true);
    const auto expected = cpuPixels(6, 4, [&](int x, int y) {
      const Rgba s = patternPixel(x, y);
      Rgba out;
      for (int c = 0; c < 4; ++c) out[c] = mixByte(targetColor[c], s[c], mask & (1 << c));
      return out;
    });
    EXPECT_EQ(pixels(target), expected);
  }
}

TEST_F(KPMetalImageTest, MirrorFollowsTheFlagsAndIsResetAfterwards) {
  struct Case {
    bool flipH, flipV;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.flipH << c.flipV);
    auto source = makeImage(5, 3, patternPixel);
    auto target = makeFilled(5, 3, {0, 0, 0, 0});
    target->flipImageFlipHFlipVWaitUntilCompleted(source, c.flipH, c.flipV, true);
    // Mirroring counts from the last index: in 5 columns, column 0 shows source column 4, and in 3
    // rows, row 0 shows source row 2.
    EXPECT_EQ(pixels(target), cpuPixels(5, 3, [&](int x, int y) {
                return patternPixel(c.flipH ? 4 - x : x, c.flipV ? 2 - y : y);
              }));
    // Reuses the target that was just mirrored, so a flip left set by the call above would show up
    // in this plain copy.
    target->copyImageWaitUntilCompleted(source, true);
    EXPECT_EQ(pixels(target), pixels(source));
  }
}

TEST_F(KPMetalImageTest, PasteModes) {
  const Rgba below{40, 80, 120, 255};
  struct Case {
    const char* name;
    int mode;
    Rgba source;
    Rgba expected;
  };
  // Both half-transparent cases reach the same result by different routes. Red in mode 1 is 240 *
  // 128/255 + 40 * 127/255, about 120.5 + 19.9 = 140. In mode 2 the source red of 120 is already
  // multiplied, so it is added whole to the same 19.9.
  const Case cases[] = {
      {"mode 0 replaces even with transparency", 0, {10, 20, 30, 0}, {10, 20, 30, 0}},
      {"transparent straight source keeps the target", 1, {250, 250, 250, 0}, below},
      {"opaque straight source replaces", 1, {10, 20, 30, 255}, {10, 20, 30, 255}},
      // over an opaque target: s * a + d * (1 - a), a = 0.5 (128 / 255)
      {"half straight source mixes", 1, {240, 0, 0, 128}, {140, 40, 60, 255}},
      // premultiplied: s + d * (1 - a)
      {"half premultiplied source mixes", 2, {120, 0, 0, 128}, {140, 40, 60, 255}},
      {"transparent premultiplied source keeps the target", 2, {0, 0, 0, 0}, below},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = makeFilled(3, 3, below);
    target->pasteImageBlendModeWaitUntilCompleted(makeFilled(3, 3, c.source), c.mode, true);
    finishGpuWork();
    const Rgba got = at(pixels(target), 3, 1, 1);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1) << "channel " << i;
  }
}

// Over an empty target the colour must not be darkened by its own alpha. Weighting red by 128/255
// and stopping there would store about 100; the expected 200 requires the stored colour to stay
// independent of alpha.
TEST_F(KPMetalImageTest, PasteOverTransparentTargetKeepsStraightColour) {
  auto target = makeFilled(2, 2, {0, 0, 0, 0});
  target->pasteImageBlendModeWaitUntilCompleted(makeFilled(2, 2, {200, 100, 50, 128}), 1, true);
  const Rgba got = at(pixels(target), 2, 0, 0);
  const Rgba expected{200, 100, 50, 128};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1) << "channel " << i;
}

TEST_F(KPMetalImageTest, FillFormsWriteOnlyTheSelectedChannels) {
  using Fill = std::function<void(KPMetalImage&, int mask)>;
  // The forms take the same colour in different ways and must give identical bytes, so one loop
  // checks them against one expectation.
  const std::pair<const char*, Fill> forms[] = {
      {"components",
       [](KPMetalImage& i, int m) { i.fillWithColorRedGreenBlueAlphaChannels(1, 0.5f, 0, 0.2f, m); }},
      {"colour",
       [](KPMetalImage& i, int m) {
         i.fillWithColorChannels({1, 0.5, 0, 0.2}, m);
       }},
      {"components waiting",
       [](KPMetalImage& i, int m) {
         i.fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 0.5f, 0, 0.2f, m, true);
       }},
  };
  const Rgba before{9, 99, 199, 255};
  // The fill colour in bytes: 0.5 * 255 = 127.5 becomes 128 and 0.2 * 255 = 51. The comparison
  // below is exact, so this rounding is part of what is tested.
  const Rgba fill{255, 128, 0, 51};
  for (const auto& [name, form] : forms) {
    // Starting from {9, 99, 199, 255}, mask 8 gives {9, 99, 199, 51} and mask 1 | 4 gives {255,
    // 99, 0, 255}.
    for (int mask : {15, 8, 1 | 4}) {
      SCOPED_TRACE(::testing::Message() << name << " mask " << mask);
      auto image = makeFilled(3, 2, before);
      form(*image, mask);
      finishGpuWork();
      // Looks at the last pixel of the last row, which a fill covering only part of the image
      // would be likely to miss.
      const Rgba got = at(pixels(image), 3, 2, 1);
      for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], mixByte(before[c], fill[c], mask & (1 << c))) << c;
    }
  }
}

TEST_F(KPMetalImageTest, CommandBufferFormsOnlyEncode) {
  auto target = makeFilled(4, 4, {0, 0, 0, 0});
  auto source = makeFilled(4, 4, {5, 6, 7, 8});
  auto commandBuffer = context_->newCommandBuffer();
  target->copyImageCommandBuffer(source, commandBuffer);
  target->pasteImageBlendModeCommandBuffer(makeFilled(4, 4, {100, 100, 100, 255}), 2, commandBuffer);
  target->fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(0, 0, 1, 1, 4, commandBuffer);
  EXPECT_EQ(commandBuffer->status(), plat::gpu::CommandBufferStatus::NotEnqueued);
  // Finishing the other GPU work must not run this buffer, which is still uncommitted; the target
  // therefore has to be empty on the next line.
  finishGpuWork();
  EXPECT_EQ(at(pixels(target), 4, 0, 0), (Rgba{0, 0, 0, 0}));
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  // Shows that the three steps ran in the order they were encoded: the copy gives {5, 6, 7, 8},
  // the opaque paste replaces it with {100, 100, 100, 255}, and the fill with mask 4 raises blue
  // alone to 255. With the fill before the paste, blue would end at 100.
  EXPECT_EQ(at(pixels(target), 4, 3, 3), (Rgba{100, 100, 255, 255}));
}

TEST_F(KPMetalImageTest, DuplicateIsAnIndependentCopy) {
  auto image = makeImage(5, 4, patternPixel);
  auto duplicate = image->createDuplicate();
  // Clears the original before the duplicate is first read, so a duplicate sharing the texture
  // would come back as zeros.
  image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 15, true);
  EXPECT_EQ(pixels(duplicate), cpuPixels(5, 4, patternPixel));
}

TEST_F(KPMetalImageTest, PixelBufferImageSharesItsBytesWithTheGpu) {
  auto image = KPMetalImage::createCoreVideoImageWithSize({6, 3});
  int extra = -1;
  // lock reports through extra the padding bytes after each row's pixels, not the full row length.
  uint8_t* bytes = image->lock(extra);
  ASSERT_NE(bytes, nullptr);
  ASSERT_GE(extra, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      const Rgba value = patternPixel(x, y);
      // The row step is the pixel bytes plus the padding. With a padding of 8 it would be 6 * 4 +
      // 8 = 32, putting pixel (2, 1) at byte 40; leaving the padding out would skew the rows below
      // the first.
      std::copy(value.begin(), value.end(), bytes + y * (6 * 4 + extra) + x * 4);
    }
  // The CPU writes end here, before the GPU copy below reads the same memory.
  image->unlock();
  auto copy = makeFilled(6, 3, {0, 0, 0, 0});
  copy->copyImageWaitUntilCompleted(image, true);
  EXPECT_EQ(pixels(copy), cpuPixels(6, 3, patternPixel));

  // The opposite direction: the GPU draws into the image and the CPU reads it back. An opaque
  // source in mode 1 replaces the target completely.
  image->pasteImageBlendModeWaitUntilCompleted(makeFilled(6, 3, {1, 2, 3, 255}), 1, true);
  auto back = image->getPixelRepresentation();
  ASSERT_TRUE(back);
  EXPECT_EQ(toVector(*back), cpuPixels(6, 3, [](int, int) { return Rgba{1, 2, 3, 255}; }));
}

TEST_F(KPMetalImageTest, LockAndRawDataBelongToTheirKinds) {
  auto plain = makeFilled(2, 2, {1, 1, 1, 1});
  // A marker value: a lock that returns null must leave it untouched.
  int extra = 77;
  EXPECT_EQ(plain->lock(extra), nullptr);
  EXPECT_EQ(extra, 77);
  EXPECT_EQ(plain->rawData(), nullptr);
  EXPECT_EQ(KPMetalImage::createCoreVideoImageWithSize({2, 2})->rawData(), nullptr);
  EXPECT_EQ(KPMetalImage::createWithShareableMemoryWithSize({2, 2})->lock(extra), nullptr);
}

TEST_F(KPMetalImageTest, SharedMemoryImageFollowsWaitingCopiesBothWays) {
  auto shared = KPMetalImage::createWithShareableMemoryWithSize({5, 4});
  shared->copyImageWaitUntilCompleted(makeImage(5, 4, patternPixel), true);
  uint8_t* raw = shared->rawData();
  ASSERT_NE(raw, nullptr);
  // The CPU may read the raw bytes because the copy above was waited for. Rows are packed at 5 * 4
  // = 20 bytes here, with no padding to skip.
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 5 * 4 * 4), cpuPixels(5, 4, patternPixel));

  // Written straight into the memory, with no upload call; the next waiting copy has to pick these
  // bytes up.
  std::fill(raw, raw + 5 * 4 * 4, uint8_t{77});
  auto back = makeFilled(5, 4, {0, 0, 0, 0});
  back->copyImageWaitUntilCompleted(shared, true);
  EXPECT_EQ(pixels(back), std::vector<uint8_t>(5 * 4 * 4, 77));
}

TEST_F(KPMetalImageTest, SharedMemoryDrawingBetweenWaitingCopies) {
  auto shared = KPMetalImage::createWithShareableMemoryWithSize({6, 4});
  EXPECT_EQ(makeFilled(2, 2, {0, 0, 0, 0})->createContextIfData(), nullptr);
  auto* context = shared->createContextIfData();
  ASSERT_NE(context, nullptr);
  // Asking again must give the same context, not a second one over the same memory.
  EXPECT_EQ(shared->createContextIfData(), context);

  // With alpha 255, straight and premultiplied bytes are equal, so the expected colours do not
  // depend on which the context uses. The largest values, 5 * 40 = 200 and 3 * 60 = 180, fit in a
  // byte.
  auto opaque = [](int x, int y) { return Rgba{uint8_t(x * 40), uint8_t(y * 60), 7, 255}; };
  shared->copyImageWaitUntilCompleted(makeImage(6, 4, opaque), true);
  // Bottom-left origin: y = 0 .. 1 is the bottom two rows.
  context->setFillColor({0, 0, 1, 1});
  context->fillRect({0, 0, 2, 2});
  auto out = makeFilled(6, 4, {0, 0, 0, 0});
  out->copyImageWaitUntilCompleted(shared, true);
  const auto result = pixels(out);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // The rectangle covers heights 0 to 2 from the bottom, which in 4 rows counted from the top
      // are rows 2 and 3.
      const bool drawn = x < 2 && y >= 2;
      const Rgba expected = drawn ? Rgba{0, 0, 255, 255} : opaque(x, y);
      EXPECT_EQ(at(result, 6, x, y), expected) << x << "," << y;
    }
}

TEST_F(KPMetalImageTest, AlignUp) {
  // Each entry is value, alignment, result. Zero and exact multiples stay as they are, and one
  // past a multiple goes up a whole step: 4097 becomes 8192.
  const std::array<std::array<uint64_t, 3>, 5> cases{
      {{0, 16, 0}, {1, 16, 16}, {16, 16, 16}, {17, 4096, 4096}, {4097, 4096, 8192}}};
  for (const auto& [value, alignment, expected] : cases)
    EXPECT_EQ(KPMetalImage::alignUpAlignment(value, alignment), expected) << value << " " << alignment;
}

TEST_F(KPMetalImageTest, SavesPngWithAlphaAndJpegWithout) {
  const auto& folder = dataDir_.path();
  auto image = makeImage(8, 6, [](int x, int) {
    // The right half is partly transparent, so the two formats must differ there: PNG keeps the
    // alpha of 80, JPEG has none to keep.
    return Rgba{uint8_t(x * 30), 100, 50, uint8_t(x < 4 ? 255 : 80)};
  });
  ASSERT_TRUE(image->saveToPhotosWithTransparencyAtPath(true, folder / "out.png"));
  ASSERT_TRUE(image->saveToPhotosWithTransparencyAtPathQuality(false, folder / "out.jpg", 0.9));

  auto read = [](const std::filesystem::path& path, plat::imageio::ImageFormat format) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    return plat::imageio::RasterCodec::decode(data, format);
  };
  auto png = read(folder / "out.png", plat::imageio::ImageFormat::Png);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pixelAt(6, 2).a, 80);
  // Red is 6 * 30 = 180 although alpha is 80, so the file holds straight colour; multiplied by
  // alpha it would be about 56.
  EXPECT_EQ(png->pixelAt(6, 2).r, 180);
  auto jpeg = read(folder / "out.jpg", plat::imageio::ImageFormat::Jpeg);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->pixelWidth(), 8);
  EXPECT_EQ(jpeg->pixelAt(6, 2).a, 255);

  // The folder does not exist, and saving must report that by returning false.
  EXPECT_FALSE(image->saveToPhotosWithTransparencyAtPath(true, folder / "missing" / "out.png"));
}
