// The saliency mask on a layer: with matting off the layer's alpha is the
// saliency map itself, with matting on a matte that favours the salient
// object; either way one undoable mask step.

#include <gtest/gtest.h>

#include <span>

#include "core/oZImage.h"
#include "extraction/AutoMaskFixture.h"
#include "extraction/KPSailiencyMask.h"
#include "gpu/KPMetalImage.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/SaliencyRequest.h"

namespace {

using namespace automasktest;

class SaliencyMaskTest : public AutoMaskFixture {
 protected:
  // The map the request gives for the layer (which is within 1024 pixels).
  plat::ml::MultiArray layerMap() const {
    const auto pixels = layer_->image()->getPixelRepresentation();
    auto map = plat::ml::SaliencyRequest::computeSaliency(
        std::span<const uint8_t>(pixels->pixelArray(), size_t(kLayerWidth) * kLayerHeight * 4), kLayerWidth,
        kLayerHeight);
    EXPECT_TRUE(map);
    return map ? *map : plat::ml::MultiArray();
  }
  // Mean alpha inside and outside the object (a margin around it left out).
  std::pair<double, double> meanAlphas() const {
    const auto alpha = layerAlpha();
    double inside = 0, outside = 0;
    int insideCount = 0, outsideCount = 0;
    for (int y = 0; y < kLayerHeight; ++y) {
      for (int x = 0; x < kLayerWidth; ++x) {
        const uint8_t value = alpha[size_t(y) * kLayerWidth + x];
        if (inObject(x, y)) {
          inside += value;
          ++insideCount;
        } else if (!inObject(x, y, 10)) {
          outside += value;
          ++outsideCount;
        }
      }
    }
    return {inside / insideCount, outside / outsideCount};
  }
};

TEST_F(SaliencyMaskTest, WithoutMattingTheMapIsTheMask) {
  settings_->setPeopleMaskDisableMatting(true);
  const auto map = layerMap();
  const int head = history_->undoHead();
  ASSERT_TRUE(KPSailiencyMask().maskCurrentLayer());
  const auto alpha = layerAlpha();
  int worst = 0, greyLevels = 0;
  for (size_t i = 0; i < alpha.size(); ++i) {
    worst = std::max(worst, std::abs(int(alpha[i]) - int(map.valueAt(i) * 255 + 0.5)));
    if (alpha[i] > 20 && alpha[i] < 235) ++greyLevels;
  }
  EXPECT_LE(worst, 1);
  EXPECT_GT(greyLevels, 0) << "a soft mask keeps its grey levels";
  expectOneUndoableStep(head, "matting off");
}

// The map is highest on the object (about 0.3 to 0.7 there) and fades to 0
// within some 30 pixels around it; a score window below the object's
// levels makes its core foreground, as a user would tune it.
TEST_F(SaliencyMaskTest, WithMattingTheObjectStandsOut) {
  settings_->setPeopleMaskMinScore(0.15f);
  settings_->setPeopleMaskMaxScore(0.3f);
  const int head = history_->undoHead();
  ASSERT_TRUE(KPSailiencyMask().maskCurrentLayer());
  const auto [inside, outside] = meanAlphas();
  EXPECT_GT(inside, outside + 60) << "inside " << inside << ", outside " << outside;
  expectOneUndoableStep(head, "matting on");
}

// The map is scaled to the layer copy's size and thresholded there.
TEST_F(SaliencyMaskTest, MapIsStretchedOverTheWholeLayer) {
  settings_->setPeopleMaskDisableMatting(true);
  // A 2 x 1 map: the left half of the layer salient, the right half not.
  oZImage map(2, 1);
  map.fillWithColor({{0, 0, 0, 255}});
  std::fill_n(map.getPixelY(0, 0), 3, uint8_t(255));
  const auto original = layer_->image()->getPixelRepresentation();
  ASSERT_TRUE(
      KPSailiencyMask().applyMattingAndMaskOriginalImage(KPMetalImage::createWithImage(map), *original));
  const auto alpha = layerAlpha();
  EXPECT_EQ(alpha[size_t(kLayerHeight / 2) * kLayerWidth + 10], 255);
  EXPECT_EQ(alpha[size_t(kLayerHeight / 2) * kLayerWidth + kLayerWidth - 10], 0);
}

// A map that finds nothing (a flat layer's map is zero everywhere, and so
// is a map given outright) would leave nothing of the layer: the run
// answers NO, the layer keeps its alpha and no step is recorded, with
// matting on or off.
TEST_F(SaliencyMaskTest, AMapThatFindsNothingLeavesTheLayerAsItWas) {
  const auto before = layerAlpha();
  oZImage emptyMap(4, 4);
  emptyMap.fillWithColor({{0, 0, 0, 255}});
  for (const bool matting : {true, false}) {
    settings_->setPeopleMaskDisableMatting(!matting);
    SCOPED_TRACE(matting ? "matting on" : "matting off");
    const auto original = layer_->image()->getPixelRepresentation();
    EXPECT_FALSE(KPSailiencyMask().applyMattingAndMaskOriginalImage(KPMetalImage::createWithImage(emptyMap),
                                                                    *original));
    EXPECT_EQ(layerAlpha(), before);
    EXPECT_EQ(history_->undoHead(), 0);
  }
  // Colour only: the layer keeps its alpha of kStartAlpha.
  layer_->image()->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0.2f, 0.5f, 0.7f, 1, 7, true);
  ASSERT_EQ(layerAlpha(), before);
  for (const bool matting : {true, false}) {
    settings_->setPeopleMaskDisableMatting(!matting);
    SCOPED_TRACE(matting ? "flat layer, matting on" : "flat layer, matting off");
    EXPECT_FALSE(KPSailiencyMask().maskCurrentLayer());
    EXPECT_EQ(layerAlpha(), before);
    EXPECT_EQ(history_->undoHead(), 0);
  }
}

// The step is written before the layer changes: when it cannot be, the
// layer keeps its mask and the run answers NO.
TEST_F(SaliencyMaskTest, StepThatCannotBeSavedLeavesTheLayerAsItWas) {
  // A window that finds the object, so that a step is written.
  settings_->setPeopleMaskMinScore(0.15f);
  settings_->setPeopleMaskMaxScore(0.3f);
  std::filesystem::create_directories(session_ / "mask1.mask" / "blocker");
  const auto before = layerAlpha();
  EXPECT_FALSE(KPSailiencyMask().maskCurrentLayer());
  EXPECT_EQ(layerAlpha(), before);
  EXPECT_EQ(history_->undoHead(), 0);
}

TEST(SaliencyOrientationTest, MapsPlatformOrientationsToPropertyOrientations) {
  const std::vector<std::pair<int, int>> table = {{0, 1}, {1, 3}, {2, 8}, {3, 6}, {4, 2},
                                                  {5, 4}, {6, 5}, {7, 7}, {8, 1}, {-1, 1}};
  for (auto [platform, property] : table)
    EXPECT_EQ(KPSailiencyMask::CGImagePropertyOrientationForUIImageOrientation(platform), property)
        << platform;
}

}  // namespace
