/*
 * Checks the alpha measurements of oZUtility on images that live in GPU textures. Each picture is
 * first built in memory with known alpha values, then uploaded, so the expected answers can be
 * worked out by hand and also compared with the CPU overloads. The fixture stops a test early when
 * no GPU device is available. Besides small pictures, the tests cover one large enough to be
 * measured on a reduced copy, and images that have no pixels at all.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"

using plat::Rect;

namespace {

struct AlphaPixel {
  int x, y;
  uint8_t alpha;
};

// Colour everywhere, so that only alpha can explain an answer.
oZImage imageWithAlpha(int width, int height, uint8_t background, const std::vector<AlphaPixel>& pixels) {
  oZImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = image.getPixelY(x, y);
      pixel[0] = 90, pixel[1] = 160, pixel[2] = 220;
    }
  }
  // The background fill must come before the single pixels, since it would overwrite them.
  image.setAlpha(background);
  for (const AlphaPixel& p : pixels) image.setAlphaXY(p.alpha, p.x, p.y);
  return image;
}

void expectRectNear(const Rect& actual, const Rect& expected, double tolerance) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
  EXPECT_NEAR(actual.width(), expected.width(), tolerance);
  EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

class UtilityAlphaGpuTest : public CoreServicesTest {
 protected:
  void SetUp() override {
    CoreServicesTest::SetUp();
    context_ = KPMetalContext::defaultContext();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the GPU
    // without checking for it again.
    ASSERT_TRUE(context_ && context_->device()) << "no headless GPU device";
  }

  std::shared_ptr<KPMetalContext> context_;
};

TEST_F(UtilityAlphaGpuTest, SmallImagesAnswerLikeTheirPixels) {
  struct Case {
    const char* label;
    int width, height;
    uint8_t background;
    std::vector<AlphaPixel> pixels;
    bool hasMask, hasOpaque;
    Rect crop;
  };
  // A mask means some alpha below 255, and opaque means some alpha above 0, so a single pixel of
  // alpha 1 is enough for the latter. The crop divides pixel indices by size minus one: the box in
  // 11 x 21 starts at 2/10 and 5/20 and spans (7-2)/10 and (15-5)/20. With nothing visible the
  // crop is the whole image.
  const std::vector<Case> cases = {
      {"fully transparent", 8, 6, 0, {}, true, false, {0, 0, 1, 1}},
      {"fully opaque", 8, 6, 255, {}, false, true, {0, 0, 1, 1}},
      {"one pixel nearly opaque", 8, 6, 255, {{7, 5, 254}}, true, true, {0, 0, 1, 1}},
      {"one faint pixel on the top row", 101, 101, 0, {{50, 0, 1}}, true, true, {0.5, 0, 0, 0}},
      {"a box", 11, 21, 0, {{2, 5, 255}, {7, 15, 40}}, true, true, {0.2, 0.25, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const oZImage cpu = imageWithAlpha(c.width, c.height, c.background, c.pixels);
    const auto gpu = KPMetalImage::createWithImage(cpu);
    ASSERT_TRUE(gpu->texture());
    EXPECT_EQ(oZUtility::imageHasMask(gpu), c.hasMask);
    EXPECT_EQ(oZUtility::imageHasOpaque(gpu), c.hasOpaque);
    expectRectNear(oZUtility::getCropRectForMaskedImage(gpu), c.crop, 1e-6);
    // The GPU path measures the same pixels the CPU path does.
    expectRectNear(oZUtility::getCropRectForMaskedImage(gpu), oZUtility::getCropRectForMaskedImage(cpu),
                   1e-9);
  }
}

TEST_F(UtilityAlphaGpuTest, LargeImagesAreMeasuredOnACopyOfAtMost1024) {
  // The right half visible: halved to 1024 x 64, its first visible column is
  // 512 of 1023 (at full size it would be 1024 of 2047).
  constexpr int kWidth = 2048, kHeight = 128;
  oZImage cpu = imageWithAlpha(kWidth, kHeight, 0, {});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = kWidth / 2; x < kWidth; ++x) cpu.setAlphaXY(255, x, y);
  }
  const auto gpu = KPMetalImage::createWithImage(cpu);
  ASSERT_TRUE(gpu->texture());
  // The last visible column of the copy is 1023, so the width is (1023 - 512) / 1023. The
  // tolerance is far smaller than the gap to 1024/2047, so measuring at full size would fail here.
  expectRectNear(oZUtility::getCropRectForMaskedImage(gpu), {512.0 / 1023, 0, 511.0 / 1023, 1}, 1e-6);
  EXPECT_TRUE(oZUtility::imageHasMask(gpu));
  EXPECT_TRUE(oZUtility::imageHasOpaque(gpu));
  // The measured image itself is left as it was.
  const auto after = gpu->getPixelRepresentation();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->width(), kWidth);
  EXPECT_EQ(after->getPixelY(kWidth - 1, 0)[3], 255);
  EXPECT_EQ(after->getPixelY(0, 0)[3], 0);
}

TEST_F(UtilityAlphaGpuTest, MissingOrEmptyImagesHaveNoPixels) {
  // A null pointer and an image without a texture must both be accepted, and the crop falls back
  // to the whole image.
  const std::vector<std::pair<const char*, std::shared_ptr<KPMetalImage>>> cases = {
      {"null", nullptr},
      {"no texture", std::make_shared<KPMetalImage>()},
  };
  for (const auto& [label, image] : cases) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(oZUtility::imageHasMask(image));
    EXPECT_FALSE(oZUtility::imageHasOpaque(image));
    EXPECT_EQ(oZUtility::getCropRectForMaskedImage(image), Rect(0, 0, 1, 1));
  }
}

}  // namespace
