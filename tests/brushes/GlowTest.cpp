/*
 * Checks the glow brushes against a slow reference that works out each pixel directly from its
 * neighbourhood. One generated picture feeds both sides: the brush turns it into the actual image,
 * while referenceGlow builds the expected one through referenceMorphology, and expectSamePixels
 * compares them byte for byte. The CPU tests change an image in place. The GPU test uploads the
 * same pixels, runs the filters and downloads the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "InpaintFixture.h"
#include "brushes/KPInnerGlow.h"
#include "brushes/KPOuterGlow.h"

namespace {

using inpainttest::makeCpuImage;
using inpainttest::pixelAt;
using inpainttest::Rgba;

constexpr int kWidth = 21;
constexpr int kHeight = 15;

// Alpha around the binarising threshold (128 stays a hole, 129 becomes
// opaque), in blobs, with distinct colour in every channel.
Rgba glowPixel(int x, int y) {
  // Blobs are 4 pixels wide and 3 high. At (0, 0) the index is 0, so alpha is 0; at (4, 0) it is 7
  // % 4 = 3, alpha 255; at (0, 3) it is 5 % 4 = 1, alpha 128.
  const int blob = ((x / 4) * 7 + (y / 3) * 5) % 4;
  const uint8_t alphas[4] = {0, 128, 129, 255};
  return {uint8_t(x * 11 + 3), uint8_t(y * 13 + 5), uint8_t((x * y) % 251), alphas[blob]};
}

// A square of side a (anchor at a / 2, as the library puts it; 0 means 3),
// pixels outside the image never taking part.
std::vector<uint8_t> referenceMorphology(const oZImage& image, int amount, bool dilate) {
  const int side = amount == 0 ? 3 : amount;
  // Integer division makes even squares lean up and left: side 2 has anchor 1 and covers offsets
  // -1 and 0, while side 7 has anchor 3 and covers -3 to 3.
  const int anchor = side / 2;
  std::vector<uint8_t> result(size_t(image.width() * image.height()));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Neutral starts for max and min. The square includes the pixel itself, so even in a corner
      // at least one real value enters the result.
      int value = dilate ? 0 : 255;
      for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
          const int sx = x + i - anchor;
          const int sy = y + j - anchor;
          if (sx < 0 || sy < 0 || sx >= image.width() || sy >= image.height()) continue;
          const int binary = pixelAt(image, sx, sy)[3] > 128 ? 255 : 0;
          value = dilate ? std::max(value, binary) : std::min(value, binary);
        }
      }
      result[size_t(y * image.width() + x)] = uint8_t(value);
    }
  }
  return result;
}

oZImage referenceGlow(int amount, bool inner, bool blur) {
  const oZImage source = makeCpuImage(kWidth, kHeight, glowPixel);
  // The inner glow takes the maximum and the outer glow the minimum, so inner doubles as the
  // dilate flag.
  const auto morphed = referenceMorphology(source, amount, inner);
  oZImage expected = makeCpuImage(kWidth, kHeight, [&](int x, int y) {
    Rgba pixel = glowPixel(x, y);
    const uint8_t value = morphed[size_t(y * kWidth + x)];
    if (inner) {
      // Red has to be read from the source alpha before alpha is overwritten below.
      pixel[0] = pixel[3] > 128 ? 255 : 0;
      pixel[1] = value;
    }
    pixel[3] = value;
    return pixel;
  });
  // The blur must follow the morphology, and it is oZImage's own, so only the morphology is
  // recomputed independently here.
  if (blur) expected.stackBlurOnlyAlpha(amount);
  return expected;
}

void expectSamePixels(const oZImage& actual, const oZImage& expected) {
  // Sizes come first because a fatal assertion leaves this helper, which keeps the loops inside
  // both images. The calling test still goes on.
  ASSERT_EQ(actual.width(), expected.width());
  ASSERT_EQ(actual.height(), expected.height());
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      ASSERT_EQ(pixelAt(actual, x, y), pixelAt(expected, x, y)) << x << "," << y;
}

TEST(GlowTest, InnerAndOuterGlowsMatchThePlainMorphologyPerAmount) {
  for (const int amount : {0, 1, 2, 3, 7}) {
    for (const bool inner : {true, false}) {
      for (const bool blur : {false, true}) {
        SCOPED_TRACE(testing::Message() << "amount " << amount << (inner ? " inner" : " outer")
                                        << (blur ? " glow" : " morphology only"));
        // The brush writes into its argument, so each of the 20 combinations needs new pixels.
        oZImage image = makeCpuImage(kWidth, kHeight, glowPixel);
        if (inner) {
          KPInnerGlow::applyToImage(image, amount, blur);
        } else {
          KPOuterGlow::applyToImage(image, amount, blur);
        }
        expectSamePixels(image, referenceGlow(amount, inner, blur));
      }
    }
  }
}

TEST(GlowTest, InnerGlowOfOneKeepsTheBinarisedAlphaBeforeItsBlur) {
  oZImage image = makeCpuImage(kWidth, kHeight, glowPixel);
  KPInnerGlow::applyToImage(image, 1, false);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // A square of side 1 covers just its own pixel, so dilation changes nothing: alpha 129 gives
      // 255 in all three channels, 128 gives 0.
      const uint8_t binary = glowPixel(x, y)[3] > 128 ? 255 : 0;
      const Rgba pixel = pixelAt(image, x, y);
      EXPECT_EQ(pixel[0], binary);
      EXPECT_EQ(pixel[1], binary);
      EXPECT_EQ(pixel[3], binary);
    }
  }
}

TEST(GlowTest, OuterGlowOfAnOpaqueImageStaysOpaque) {
  oZImage image = makeCpuImage(9, 7, [](int x, int y) -> Rgba { return {uint8_t(x), uint8_t(y), 9, 255}; });
  // Positions outside the image are ignored, so even a corner sees only 255. Counting them as 0
  // would eat into the border.
  KPOuterGlow::applyToImage(image, 3, true);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(pixelAt(image, x, y), (Rgba{uint8_t(x), uint8_t(y), 9, 255}));
}

class GlowGpuTest : public inpainttest::InpaintGpuTest {};

TEST_F(GlowGpuTest, GpuGlowsReadBackWorkOnTheCpuAndUpload) {
  const oZImage pixels = makeCpuImage(kWidth, kHeight, glowPixel);
  const auto source = upload(pixels);
  // Expected red is 0 or 255, so a pixel left at this filler of 1 fails the comparison.
  const auto target = upload(makeCpuImage(kWidth, kHeight, [](int, int) { return Rgba{1, 1, 1, 1}; }));
  KPInnerGlow().innerGlowOfOnAmount(source, target, 7);
  expectSamePixels(*download(target), referenceGlow(7, true, true));
  KPInnerGlow().dilationOfOnAmount(source, target, 0);
  expectSamePixels(*download(target), referenceGlow(0, true, false));
  // In place.
  KPOuterGlow().outerGlowOfOnAmount(source, source, 3);
  expectSamePixels(*download(source), referenceGlow(3, false, true));
  // The in-place run has replaced the pixels of source, so this check needs a new upload.
  const auto other = upload(pixels);
  KPOuterGlow().erosionOfOnAmount(other, other, 2);
  expectSamePixels(*download(other), referenceGlow(2, false, false));
}

}  // namespace
