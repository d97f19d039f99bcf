// The kinds that draw a picture of their own into the layer image: Grain's
// noise, Vignette's soft mask and Gradient's ramp, and the linear gradient
// pass that draws the ramp.

#include <gtest/gtest.h>

#include <cmath>

#include "adjust/KPLayerAdjustGradientL.h"
#include "adjust/KPLayerAdjustGrain.h"
#include "adjust/KPLayerAdjustVignette.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "effects/stylise/KPLinearGradientFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "support/EditorStateTest.h"

namespace {

using Bytes = std::array<int, 4>;

std::shared_ptr<KPMetalImage> maskedImage(int width, int height) {
  oZImage pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.setPixelAndAlphaXY(oZRGBAColor{{9, 9, 9, uint8_t(x * 3 + y)}}, x, y);
  return KPMetalImage::createWithImage(pixels);
}

Bytes pixel(const oZImage& image, int x, int y) {
  const uint8_t* p = const_cast<oZImage&>(image).getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

bool sameBytes(const oZImage& a, const oZImage& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.pixelArray(), a.pixelArray() + size_t(a.width() * a.height() * 4), b.pixelArray());
}

class ImageKindsTest : public EditorStateTest {
 protected:
  oZFeatureSettingsStore& store() { return *oZAppData::getAppData()->featureSettings(); }
};

}  // namespace

TEST_F(ImageKindsTest, GrainFillsEachImageOncePerEditAndKeepsCoverage) {
  const auto image = maskedImage(40, 6);
  KPLayerAdjustGrain grain;
  grain.updateImage(image);
  const auto first = image->getPixelRepresentation();
  for (int x = 0; x < 40; ++x) EXPECT_EQ(pixel(*first, x, 2)[3], x * 3 + 2);
  EXPECT_EQ(pixel(*first, 5, 1)[2], 255);

  // Outside an edit every refresh fills again, with the same noise.
  image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 7, true);
  grain.updateImage(image);
  EXPECT_TRUE(sameBytes(*first, *image->getPixelRepresentation()));

  // Inside an edit the first refresh fills and later ones leave the image.
  grain.enterEditMode();
  image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 7, true);
  grain.updateImage(image);
  EXPECT_TRUE(sameBytes(*first, *image->getPixelRepresentation()));
  image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 7, true);
  grain.strength = 0.9;
  grain.updateImage(image);
  EXPECT_EQ(pixel(*image->getPixelRepresentation(), 7, 3), (Bytes{0, 0, 0, 24}));
  // A new image is filled although the last one was.
  const auto other = maskedImage(40, 6);
  grain.updateImage(other);
  EXPECT_TRUE(sameBytes(*first, *other->getPixelRepresentation()));
  grain.leaveEditMode();

  float params[10] = {};
  grain.fillParamsIntoStartIndex(params, 3);
  EXPECT_FLOAT_EQ(params[3], 0.9f);
  EXPECT_FLOAT_EQ(params[4], 1.0f);
}

TEST_F(ImageKindsTest, VignetteMaskSizeRadiusAndScale) {
  EXPECT_EQ(KPLayerAdjustVignette::maskSizeFor({3000, 1500}), (plat::Size{1024, 512}));
  EXPECT_EQ(KPLayerAdjustVignette::maskSizeFor({300, 150}), (plat::Size{300, 150}));
  KPLayerAdjustVignette vignette;
  EXPECT_FLOAT_EQ(vignette.blurRadius(), 90);
  EXPECT_FLOAT_EQ(vignette.copyScaleFactor(), 0.5f);
  const oZImage mask = KPLayerAdjustVignette::hardMask({100, 50}, KPLayerAdjustVignette::kEllipseInsetFactor);
  EXPECT_EQ(pixel(mask, 50, 25), (Bytes{0, 0, 0, 255}));
  EXPECT_EQ(pixel(mask, 2, 2), (Bytes{255, 255, 255, 255}));
  // Semi-axes of 0.6f x 50 and 0.6f x 25, a hair over 30 and 15.
  EXPECT_EQ(pixel(mask, 50, 10), (Bytes{0, 0, 0, 255}));
  EXPECT_EQ(pixel(mask, 50, 9), (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(pixel(mask, 20, 25), (Bytes{0, 0, 0, 255}));
  EXPECT_EQ(pixel(mask, 19, 25), (Bytes{255, 255, 255, 255}));
}

TEST_F(ImageKindsTest, VignetteDrawsOnlyWhenRadiusOrSizeChangeAndNeverTouchesAlpha) {
  // The blur radius counts in mask pixels: a small image would be all grey.
  const auto image = maskedImage(1000, 500);
  KPLayerAdjustVignette vignette;
  vignette.enterEditMode();
  vignette.updateImage(image);
  const auto drawn = image->getPixelRepresentation();
  EXPECT_GT(pixel(*drawn, 0, 0)[0], 150);     // corners towards white
  EXPECT_LT(pixel(*drawn, 500, 250)[0], 60);  // the middle stays dark
  for (int x = 0; x < 80; x += 9) EXPECT_EQ(pixel(*drawn, x, 5)[3], uint8_t(x * 3 + 5));
  ASSERT_TRUE(vignette.vignetteSource());
  EXPECT_EQ(vignette.vignetteSource()->size(), (plat::Size{1000, 500}));

  // The update after a blur records the size; brightness alone then draws nothing.
  vignette.updateImage(image);
  image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0.5f, 0.5f, 0.5f, 0, 7, true);
  vignette.brightness = 0.9;
  vignette.fadeRadius += 0.0004;
  vignette.updateImage(image);
  EXPECT_EQ(pixel(*image->getPixelRepresentation(), 0, 0)[0], 128);
  // A size change copies again without a blur.
  vignette.scale = 0.9;
  vignette.updateImage(image);
  const auto smaller = image->getPixelRepresentation();
  EXPECT_NE(pixel(*smaller, 0, 0)[0], 128);
  EXPECT_LT(pixel(*smaller, 0, 0)[0], pixel(*drawn, 0, 0)[0]);  // a larger scale shrinks the vignette
  vignette.leaveEditMode();
  float params[10] = {};
  vignette.fillParamsIntoStartIndex(params, 0);
  EXPECT_FLOAT_EQ(params[0], 0.9f);
}

TEST_F(ImageKindsTest, VignetteMemoryBelongsToTheImageObject) {
  KPLayerAdjustVignette vignette;
  vignette.enterEditMode();
  auto image = maskedImage(32, 32);
  vignette.updateImage(image);
  vignette.updateImage(image);
  image.reset();
  // A new image, perhaps where the old one was, is drawn in full.
  auto fresh = maskedImage(32, 32);
  vignette.updateImage(fresh);
  EXPECT_GT(pixel(*fresh->getPixelRepresentation(), 0, 0)[0], 200);
  vignette.leaveEditMode();
}

TEST_F(ImageKindsTest, AResetGradientRunsOrangeThroughBrownToGreenDownTheMiddle) {
  const auto image = maskedImage(64, 100);
  KPLayerAdjustGradientL gradient;
  gradient.updateImage(image);
  EXPECT_EQ(store().gradientBlendMode(), 0);
  const auto drawn = image->getPixelRepresentation();
  const Bytes top = pixel(*drawn, 32, 5), middle = pixel(*drawn, 32, 50), bottom = pixel(*drawn, 32, 95);
  EXPECT_NEAR(top[0], 255, 3);
  EXPECT_NEAR(top[1], 127, 3);
  EXPECT_NEAR(middle[0], 127, 4);
  EXPECT_NEAR(middle[1], 89, 4);
  EXPECT_NEAR(bottom[0], 0, 3);
  EXPECT_NEAR(bottom[1], 76, 3);
  EXPECT_EQ(top[3], 32 * 3 + 5);
  EXPECT_EQ(bottom[3], 32 * 3 + 95);

  gradient.leaveEditMode();
  EXPECT_EQ(store().gradientBlendMode(), 3);
  EXPECT_FALSE(store().gradientImage());
}

// Another user of the store's gradient group may have left a ramp behind;
// the first update of an edit still takes its snapshot and draws.
TEST_F(ImageKindsTest, AGradientDrawsWhenTheStoreAlreadyHoldsARamp) {
  store().setGradientImage(KPMetalImage::createWithSize({1024, 1}));
  store().setGradientPixels(std::make_shared<oZImage>(1024, 1));
  store().setGradientBlendMode(5);
  const auto image = maskedImage(64, 100);
  KPLayerAdjustGradientL gradient;
  gradient.enterEditMode();
  gradient.updateImage(image);
  EXPECT_EQ(store().gradientBlendMode(), 0);
  EXPECT_NEAR(pixel(*image->getPixelRepresentation(), 32, 5)[0], 255, 3);
  // Later updates of the edit draw over the snapshot, not over their output.
  gradient.colors = {0, 0, 1, 1, 0, 0, 1, 1};
  gradient.positions.clear();
  gradient.updateImage(image);
  EXPECT_EQ(pixel(*image->getPixelRepresentation(), 32, 50), (Bytes{0, 0, 255, 32 * 3 + 50}));
  gradient.leaveEditMode();
}

TEST_F(ImageKindsTest, LinearGradientSegmentsNudgesAndProgram) {
  EXPECT_EQ(KPLinearGradientFilter::nudgedPoint2({0.5, 0.1}, {0.5, 0.9}).x, 0.5 + double(0.001f));
  EXPECT_EQ(KPLinearGradientFilter::nudgedPoint2({0.2, 0.3}, {0.8, 0.3}).y, 0.3 + double(0.001f));
  auto filter = KPFilterProjector::create<KPLinearGradientFilter>();
  // A horizontal line: the segments stand upright through the points.
  filter->computeGLParallenLinesPoint1Point2Aspect({0.2, 0.5}, {0.8, 0.5}, 1);
  EXPECT_EQ(filter->parallelLine1(), (std::array<float, 4>{0.2f, 0.4f, 0.2f, 0.6f}));
  EXPECT_EQ(filter->parallelLine2(), (std::array<float, 4>{0.8f, 0.4f, 0.8f, 0.6f}));
  // From right to left the segment turns round.
  filter->computeGLParallenLinesPoint1Point2Aspect({0.8, 0.5}, {0.2, 0.5}, 1);
  EXPECT_EQ(filter->parallelLine1(), (std::array<float, 4>{0.8f, 0.6f, 0.8f, 0.4f}));
  const auto code = filter->getShaderCode();
  ASSERT_TRUE(code);
  EXPECT_EQ(code->find("BLEND_FUNC"), std::string::npos);
  EXPECT_NE(code->find("blendPixelsOverlay(gradientPixel"), std::string::npos);
}
