/*
 * Checks that an adjustment layer keeps three things in step: the settings record in its
 * attributes, the live settings object, and the table drawn into the colour channels of its image,
 * whose alpha holds the mask. The tests change one of them, through updateAdjust, setAttributes or
 * a stack duplicate, and read the others back. The image checks need a GPU device and compare the
 * pixels with a table filled on the CPU. Static state set in SetUp is put back in TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "adjust/KPLayerAdjustExposure.h"
#include "adjust/KPLayerAdjustSaturation.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "support/TempDir.h"

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 8;

// Gives neighbouring pixels different values, 7 apart along a row and 31 apart between rows,
// modulo 256, so a shifted or flattened mask shows up. At (40, 1) the sum is 280 + 31 = 311, which
// wraps to 55.
uint8_t maskAt(int x, int y) {
  return uint8_t((x * 7 + y * 31) % 256);
}

class AdjustmentLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(folder.path());
    oZCommon::setSessionFolder("SESSION-A");
    std::filesystem::create_directories(oZCommon::getLibraryFolder(true));
    KPIDManager::getIDManager().reset();
    // A fatal failure here makes the test framework skip the test body, but TearDown still runs
    // and restores the static state.
    const auto context = KPMetalContext::defaultContext();
    ASSERT_TRUE(context && context->device()) << "no headless GPU device";
  }
  void TearDown() override {
    // The maker belongs to the class and not to a layer, so one set by a test would stay in place
    // for later tests.
    KPLayerAdjust::setMaker(nullptr);
    KPIDManager::getIDManager().reset();
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }

  // An Exposure layer whose image carries a soft mask.
  static std::shared_ptr<KPLayer> maskedExposureLayer() {
    auto layer = KPLayer::initWithAdjustmentTypeBaseSize(2, {kWidth, kHeight});
    oZImage pixels(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.setPixelAndAlphaXY(oZRGBAColor{{9, 9, 9, maskAt(x, y)}}, x, y);
    layer->updateTexture(KPMetalImage::createWithImage(pixels));
    return layer;
  }

  // The image holds the mask in alpha and the exposure table stretched
  // over its width in red, green and blue.
  static void expectTableOverMask(const std::shared_ptr<KPMetalImage>& image, double exposure) {
    KPLayerAdjustExposure reference;
    reference.exposure = exposure;
    oZImage table(256, 2);
    reference.fillLookupImage(table);
    const auto cpu = image->getPixelRepresentation();
    ASSERT_TRUE(cpu);
    // A 512 pixel wide image gives scale 1 and has its alpha compared; a 256 pixel wide one gives
    // 2 and skips that, since maskAt describes full-size pixels.
    const int width = cpu->width(), scale = kWidth / width;
    for (int y = 0; y < cpu->height(); ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = cpu->getPixelY(x, y);
        if (scale == 1) {
          ASSERT_EQ(p[3], maskAt(x, y)) << x << "," << y;
        }
        // Column x maps to table entry j, with one entry of slack on each side and one level more
        // for rounding: in a 512 wide image x = 101 gives j = 50, so red must lie between entries
        // 49 and 51. Taking the lower bound from j - 1 relies on a table that never falls.
        const int j = x * 256 / width;
        const int low = table.getPixelY(std::max(j - 1, 0), 0)[0];
        const int high = table.getPixelY(std::min(j + 1, 255), 0)[0];
        ASSERT_GE(p[0], low - 1) << x;
        ASSERT_LE(p[0], high + 1) << x;
      }
    }
  }

  testsupport::TempDir folder;
};

}  // namespace

TEST_F(AdjustmentLayerTest, ANewLayerHoldsTheResetRecordAndOneLiveObject) {
  auto layer = KPLayer::initWithAdjustmentTypeBaseSize(5, {4000, 2000});
  ASSERT_TRUE(layer);
  EXPECT_TRUE(layer->isAdjustment());
  // Both sides shrink by the same factor of 0.75, so the aspect ratio survives the cut from 4000
  // to 3000.
  EXPECT_EQ(layer->image()->size(), (plat::Size{3000, 1500}));
  const auto pixels = layer->image()->getPixelRepresentation();
  EXPECT_EQ((std::array<int, 4>{pixels->getPixelY(7, 7)[0], pixels->getPixelY(7, 7)[1],
                                pixels->getPixelY(7, 7)[2], pixels->getPixelY(7, 7)[3]}),
            (std::array<int, 4>{0, 0, 0, 255}));
  const auto adjust = layer->getAdjustment();
  ASSERT_TRUE(adjust);
  EXPECT_EQ(layer->attributes()[KPLayer::kAdjustmentParamsKey],
            KPLayerAdjust::createAdjustObjectForType(5)->getParams());
  EXPECT_EQ(layer->getAdjustment(), adjust);
  KPLayerAdjust::setMaker([](const KPLayer& l) { return l.getAdjustment(); });
  EXPECT_EQ(KPLayerAdjust::adjustmentForLayer(*layer), adjust);
  // A record of another kind replaces the object; a record of the same kind keeps it.
  layer->setAttributes(plat::Value::dictionary({{KPLayer::kAdjustmentParamsKey, adjust->getParams()}}));
  EXPECT_EQ(layer->getAdjustment(), adjust);
  layer->setAttributes(plat::Value::dictionary(
      {{KPLayer::kAdjustmentParamsKey, plat::Value::dictionary({{"objectType", 3}})}}));
  EXPECT_TRUE(std::dynamic_pointer_cast<KPLayerAdjustSaturation>(layer->getAdjustment()));

  for (uint64_t refused : {0, 18}) EXPECT_FALSE(KPLayer::initWithAdjustmentTypeBaseSize(refused, {64, 64}));
}

// Refreshing the table after a change, an undo or a reload keeps the mask.
TEST_F(AdjustmentLayerTest, UpdatesAndActivationRewriteTheTableButNotTheMask) {
  auto layer = maskedExposureLayer();
  // Made before the exposure changes, so the check on it below passes only if updateAdjust redraws
  // the half image as well.
  layer->updateHalfImage();
  KPLayerAdjustExposure panel;
  panel.exposure = 0.75;
  layer->updateAdjust(panel);
  EXPECT_EQ(layer->attributes()[KPLayer::kAdjustmentParamsKey], panel.getParams());
  EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<KPLayerAdjustExposure>(layer->getAdjustment())->exposure, 0.75);
  expectTableOverMask(layer->image(), 0.75);
  expectTableOverMask(layer->halfImage(), 0.75);

  // An undo puts the old record back; activation reads it into the live object.
  layer->setAttributes(
      plat::Value::dictionary({{KPLayer::kAdjustmentParamsKey,
                                plat::Value::dictionary({{"objectType", 2}, {"exposureValue", 0.25}})}}));
  layer->activateAdjustParams();
  expectTableOverMask(layer->image(), 0.25);

  // Not an adjustment layer: nothing happens.
  auto plain = KPLayer::initWithPixels(oZImage(4, 4));
  plain->updateAdjust(panel);
  EXPECT_FALSE(plain->attributes().contains(KPLayer::kAdjustmentParamsKey));
}

TEST_F(AdjustmentLayerTest, ADuplicateHasItsOwnObjectWithTheSourcesSettingsAndMask) {
  KPLayerStack stack;
  stack.addLayer(KPLayer::initWithPixels(oZImage(kWidth, kHeight)));
  auto source = maskedExposureLayer();
  // Assigning the field changes neither the record nor the table; updateAdjust, given the layer's
  // own object, brings both up to date before the duplicate is taken.
  std::dynamic_pointer_cast<KPLayerAdjustExposure>(source->getAdjustment())->exposure = 0.75;
  source->updateAdjust(*source->getAdjustment());
  stack.addLayer(source);
  ASSERT_EQ(stack.duplicateLayer(1), 2);
  const auto copy = stack.layerAtIndex(2);
  ASSERT_TRUE(copy->getAdjustment());
  EXPECT_NE(copy->getAdjustment(), source->getAdjustment());
  EXPECT_EQ(copy->getAdjustment()->getParams(), source->getAdjustment()->getParams());
  EXPECT_EQ(copy->attributes()[KPLayer::kAdjustmentParamsKey],
            source->attributes()[KPLayer::kAdjustmentParamsKey]);
  expectTableOverMask(copy->image(), 0.75);
}
