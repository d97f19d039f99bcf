/*
 * Checks the compute kernels that convert between RGB and Lab, the pass that extracts one channel
 * into a half-float target, and the pass that fills a target with noise. The Lab filters run in
 * place on writable images, first against reference colours and then as a round trip. The two
 * render passes encode into the caller's command buffer, which must still be uncommitted
 * afterwards; the test commits it, waits and reads the target. Without a buffer they must do
 * nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "EngineTest.h"
#include "gpu/KPMTLLab2RGBFilter.h"
#include "gpu/KPMTLRGB2LabFilter.h"
#include "gpu/KPRGBA2RChannel.h"
#include "gpu/KPRandomizeTexture.h"
#include "platform/gpu/CommandBuffer.h"

using namespace enginetest;
using plat::gpu::PixelFormat;

namespace {

class KPComputeAndChannelPassTest : public EngineTest {
 public:
  // The tests pass the same image as source and target, so the pixels are copied into an image
  // created with usage 7, the value the blur and Lab tests use for targets that kernels write to.
  std::shared_ptr<KPMetalImage> makeWritable(int width, int height, const PixelFunction& pixel) {
    auto image = KPMetalImage::createWithSizeAndUsage({double(width), double(height)}, 7);
    auto source = makeImage(width, height, pixel);
    image->copyImageWaitUntilCompleted(source, true);
    return image;
  }
  // Joins byte pairs low byte first, as half floats are stored in little-endian memory. The result
  // runs row by row, one value per pixel, so callers index it with y * width + x.
  std::vector<float> halfFloats(const std::shared_ptr<KPMetalImage>& image) {
    const auto bytes = image->texture()->readAll();
    std::vector<float> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = halfToFloat(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return out;
  }
  // Decodes IEEE half floats. Normal numbers get the implicit leading bit, 0x400, and the exponent
  // offset 25 = 15 (bias) + 10 (mantissa bits): 0x3C00 has exponent 15 and mantissa 0, giving 1024
  // * 2^-10 = 1. Exponent 0 marks zero and subnormals, which have no leading bit and a fixed scale
  // of 2^-24.
  static float halfToFloat(uint16_t h) {
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
  }
  void commitAndWait(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  }
};

}  // namespace

TEST_F(KPComputeAndChannelPassTest, Rgb2LabMatchesReferenceValues) {
  struct Case {
    Rgba rgb;
    std::array<double, 3> lab;  // L*, a*, b* for sRGB with a D65 white
  };
  const Case cases[] = {
      {{255, 255, 255, 255}, {100, 0, 0}},       {{0, 0, 0, 255}, {0, 0, 0}},
      {{255, 0, 0, 255}, {53.24, 80.09, 67.20}}, {{0, 0, 255, 255}, {32.30, 79.19, -107.86}},
      {{119, 119, 119, 255}, {50.03, 0, 0}},
  };
  KPMTLRGB2LabFilter toLab(context_);
  ASSERT_TRUE(toLab.hasPipeline());
  for (const auto& c : cases) {
    auto image = makeWritable(3, 2, [&](int, int) { return c.rgb; });
    toLab.filterImageOnTarget(image, image);
    // The last pixel of the 3 x 2 image is read, so a dispatch that stopped short of the far edge
    // would fail.
    const Rgba got = at(pixels(image), 3, 2, 1);
    // L* is stretched from 0..100 to 0..255, while a* and b* are shifted by 128 so that negative
    // values fit a byte. Red gives 53.24 / 100 * 255 = 135.8, then 80.09 + 128 = 208.1 and 67.20 +
    // 128 = 195.2.
    EXPECT_NEAR(got[0], c.lab[0] / 100.0 * 255.0, 1.0);
    EXPECT_NEAR(got[1], c.lab[1] + 128.0, 1.0);
    EXPECT_NEAR(got[2], c.lab[2] + 128.0, 1.0);
    EXPECT_EQ(got[3], 255);
  }
}

TEST_F(KPComputeAndChannelPassTest, LabRoundTripCoversOddSizesAndReproducesTheImage) {
  // 13 x 5: neither side a multiple of the 8 x 8 threadgroups. Photo-like
  // colours come back within 8-bit precision; for saturated corners of the
  // gamut, where one step of a* or b* spans several RGB levels, the two
  // kernels must still invert each other on the stored Lab values.
  struct Case {
    const char* name;
    PixelFunction pixel;
    bool saturated;
  };
  const Case cases[] = {
      {"moderate",
       [](int x, int y) {
         return Rgba{uint8_t(40 + x * 13), uint8_t(60 + y * 37), uint8_t(200 - x * 9), uint8_t(100 + y)};
       },
       false},
      {"saturated",
       [](int x, int y) {
         return Rgba{uint8_t(x * 19 + 3), uint8_t(y * 47 + x * 5), uint8_t(250 - x * 13), 255};
       },
       true},
  };
  KPMTLRGB2LabFilter toLab(context_);
  KPMTLLab2RGBFilter toRgb(context_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = makeWritable(13, 5, c.pixel);
    const auto original = pixels(image);
    toLab.filterImageOnTarget(image, image);
    const auto lab = pixels(image);
    // Without this check, two filters that did nothing would pass the round trip.
    EXPECT_GT(maxDifference(lab, original), 20);
    toRgb.filterImageOnTarget(image, image);
    const auto back = pixels(image);
    if (!c.saturated) {
      EXPECT_LE(maxDifference(back, original), 4);  // one stored step of L*, a* or b*
      continue;
    }
    // Saturated colours may come back as slightly different RGB, so the comparison is made in Lab:
    // converting the recovered colours again must land within one step of the stored values.
    toLab.filterImageOnTarget(image, image);
    EXPECT_LE(maxDifference(pixels(image), lab), 1);
  }
}

TEST_F(KPComputeAndChannelPassTest, LabConversionKeepsUnselectedChannels) {
  KPMTLRGB2LabFilter toLab(context_);
  // In Metal's channel mask 8 is red and 1 is alpha. Red therefore takes L* of pure red, 136,
  // while green and blue stay 0 instead of becoming about 208 and 195.
  toLab.setChannels(8 | 1);
  auto image = makeWritable(9, 9, [](int, int) { return Rgba{255, 0, 0, 77}; });
  toLab.filterImageOnTarget(image, image);
  // Pixel (8, 8) lies one past the first 8 x 8 threadgroup in both directions, so it is reached
  // just by the partial group in the corner.
  const Rgba got = at(pixels(image), 8, 8, 8);
  EXPECT_NEAR(got[0], 136, 1);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(got[2], 0);
  EXPECT_EQ(got[3], 77);
}

TEST_F(KPComputeAndChannelPassTest, ChannelPassCopiesInvertsAndThresholds) {
  struct Case {
    int channel;
    bool invert;
    float threshold;
    float expected;
  };
  // Source pixel: red 0, green 64, blue 200, alpha 255.
  const Case cases[] = {
      {3, false, 1.0f, 1.0f}, {3, true, 1.0f, 0.0f},  {0, false, 1.0f, 0.0f}, {0, true, 1.0f, 1.0f},
      {2, false, 0.5f, 1.0f}, {1, false, 0.5f, 0.0f}, {1, true, 0.5f, 1.0f},  {7, false, 1.0f, 1.0f},
      {-1, true, 1.0f, 1.0f}, {2, false, 0.0f, 1.0f},
  };
  auto source = makeFilled(4, 3, {0, 64, 200, 255});
  KPRGBA2RChannel pass;
  ASSERT_TRUE(pass.hasPipeline());
  // Blue is 200 / 255 = 0.78, above the threshold 0.5, and gives 1; green is 64 / 255 = 0.25 and
  // gives 0, or 1 when inverted. Channel numbers out of range are clamped: 7 reads alpha (1), and
  // -1 reads red (0, inverted to 1).
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "channel " << c.channel << " invert " << c.invert << " threshold " << c.threshold);
    auto target =
        KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage({4, 3}, PixelFormat::R16Float, 5);
    pass.setChannel(c.channel);
    pass.setInvert(c.invert);
    pass.setThreshold(c.threshold);
    // Even channels run without clearing and odd ones with it. The expected values do not depend
    // on this, because the pass covers the whole target.
    pass.setDisableClearScreen(c.channel % 2 == 0);
    auto commandBuffer = context_->newCommandBuffer();
    pass.renderWithRgbaTextureSingleChannelTargetCommandBuffer(source, target, commandBuffer);
    EXPECT_EQ(commandBuffer->status(), plat::gpu::CommandBufferStatus::NotEnqueued);
    commitAndWait(commandBuffer);
    // Exact comparison is possible because 0 and 1 have exact half-float forms.
    for (float value : halfFloats(target)) ASSERT_EQ(value, c.expected);
  }
}

TEST_F(KPComputeAndChannelPassTest, ChannelPassFollowsTheSourcePerPixel) {
  auto source = makeImage(4, 2, [](int x, int y) { return Rgba{0, 0, 0, uint8_t(x == y ? 255 : 10)}; });
  auto target =
      KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage({4, 2}, PixelFormat::R16Float, 5);
  KPRGBA2RChannel pass;
  // No channel is set, so this also pins the default: the source varies in alpha alone. On the
  // diagonal 255 passes the threshold and inverts to 0; elsewhere 10 / 255 = 0.04 falls below it
  // and inverts to 1.
  pass.setInvert(true);
  pass.setThreshold(0.5f);
  auto commandBuffer = context_->newCommandBuffer();
  pass.renderWithRgbaTextureSingleChannelTargetCommandBuffer(source, target, commandBuffer);
  commitAndWait(commandBuffer);
  const auto values = halfFloats(target);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(values[size_t(y * 4 + x)], x == y ? 0.0f : 1.0f) << x << "," << y;
}

TEST_F(KPComputeAndChannelPassTest, PassesWithoutCommandBufferEncodeNothing) {
  auto target = makeFilled(3, 3, {1, 2, 3, 4});
  KPRandomizeTexture random;
  random.renderOnTargetAtTimeCommandBuffer(target, {600, 800}, nullptr);
  KPRGBA2RChannel channel;
  auto single =
      KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage({3, 3}, PixelFormat::R16Float, 5);
  channel.renderWithRgbaTextureSingleChannelTargetCommandBuffer(target, single, nullptr);
  // The noise pass would have overwritten these values, so finding them unchanged shows that it
  // drew nothing.
  EXPECT_EQ(at(pixels(target), 3, 1, 1), (Rgba{1, 2, 3, 4}));
}

TEST_F(KPComputeAndChannelPassTest, RandomTextureRepeatsForEqualInputsAndVariesWithTime) {
  KPRandomizeTexture random;
  ASSERT_TRUE(random.hasPipeline());
  random.setDecayDuration(16.0f);
  // Renders into a fresh target on each call, so equal results cannot come from contents left by
  // an earlier render.
  auto render = [&](KPMediaTime time, bool clear) {
    auto target = makeFilled(20, 12, {9, 9, 9, 9});
    random.setDisableClearScreen(!clear);
    auto commandBuffer = context_->newCommandBuffer();
    random.renderOnTargetAtTimeCommandBuffer(target, time, commandBuffer);
    EXPECT_EQ(commandBuffer->status(), plat::gpu::CommandBufferStatus::NotEnqueued);
    commitAndWait(commandBuffer);
    return pixels(target);
  };
  const auto first = render({8000, 800}, false);  // seed 1: 10 s, time 600 frames
  EXPECT_EQ(render({8000, 800}, true), first);
  // 16000 / 800 is 20 s, past the 16 s decay duration, while the first render at 10 s lies within
  // it.
  EXPECT_NE(render({16000, 800}, false), first);

  std::set<uint8_t> reds;
  for (size_t i = 0; i < first.size(); i += 4) {
    reds.insert(first[i]);
    EXPECT_EQ(first[i + 3], 255);
  }
  // The target has 20 * 12 = 240 pixels. More than 50 different reds rule out a flat fill or a
  // coarse pattern without fixing the exact noise values.
  EXPECT_GT(reds.size(), 50u);
}
