// The shape pass run alone over a small layer, as applying runs it: the
// premultiplied shape target laid over the layer by source-over, alpha
// included, left out where the selection is opaque.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"
#include "shapes/KPShapeFilter.h"
#include "support/EditorStateTest.h"
#include "support/WrittenSession.h"

using testsupport::Rgba;

namespace {

// The size keeps layerPixel within a byte: at x = 11 red is 20 * 11 + 5 = 225 and blue 200 - 165 =
// 35, and at y = 7 green is 220. A width of 14 would already wrap red, since 20 * 13 + 5 = 265.
constexpr int kWidth = 12;
constexpr int kHeight = 8;

// The selection stays null until a test assigns one, so tests that don't touch it run the pass
// without a selection. The getter reads the member on each call, so a new image counts from the
// next time it is asked for.
class SelectionEnvironment : public KPFilterProjectorEnvironment {
 public:
  std::shared_ptr<KPMetalImage> selectionTarget() const override { return selection; }
  std::shared_ptr<KPMetalImage> selection;
};

// The layer: distinct channels, the lower half half-transparent.
Rgba layerPixel(int x, int y) {
  return {uint8_t(20 * x + 5), uint8_t(30 * y + 10), uint8_t(200 - 15 * x), uint8_t(y < 4 ? 255 : 128)};
}
// The shapes, premultiplied: opaque black in the first columns, half-opaque
// white in the middle, nothing on the right.
Rgba shapePixel(int x, int) {
  if (x < 3) return {0, 0, 0, 255};
  if (x < 8) return {128, 128, 128, 128};
  return {0, 0, 0, 0};
}

// Premultiplied top over a straight bottom, straight result.
Rgba over(Rgba top, Rgba bottom) {
  // The top's colours already carry its alpha and are added as they are, while the bottom's are
  // first weighted by ba * (1 - ta). At x = 3, y = 0 the half-opaque white lies over red 65 of an
  // opaque pixel: 128 + 65 * 0.498 rounds to 160, and alpha stays 255.
  const double ta = top[3] / 255.0;
  const double ba = bottom[3] / 255.0;
  const double a = ta + ba * (1 - ta);
  Rgba out{};
  // Dividing by the result's alpha turns the sum back into straight colour. With both alphas zero
  // there is nothing to divide by, and the bottom's colour is kept.
  for (size_t c = 0; c < 3; ++c)
    out[c] = uint8_t(
        std::lround(a > 0 ? 255 * (top[c] / 255.0 + bottom[c] / 255.0 * ba * (1 - ta)) / a : bottom[c]));
  out[3] = uint8_t(std::lround(a * 255));
  return out;
}

// Counts channels, not pixels, so one wrong pixel can add up to four. Images of different sizes
// give -1, which fails a comparison with 0 just as a wrong pixel does.
int offByMoreThanOne(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected) {
  if (actual.size() != expected.size()) return -1;
  int off = 0;
  for (size_t i = 0; i < actual.size(); ++i)
    for (size_t c = 0; c < 4; ++c) off += std::abs(int(actual[i][c]) - int(expected[i][c])) > 1;
  return off;
}

class ShapeFilterTest : public EditorStateTest {
 protected:
  void TearDown() override {
    // The current environment is set through a static call and would otherwise outlast the test
    // that installed it in run.
    KPFilterProjectorEnvironment::setCurrent(nullptr);
    EditorStateTest::TearDown();
  }

  std::vector<Rgba> run(KPShapeFilter& pass) {
    KPFilterProjectorEnvironment::setCurrent(environment);
    pass.setApplying(true);
    const auto input = testsupport::paintedImage(kWidth, kHeight, layerPixel);
    auto target = KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
    auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    // Base and view size both equal the input's, with no offset and zoom 1, so a target pixel
    // corresponds to the layer pixel at the same place and can be compared with expected.
    pass.runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
        input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
    commandBuffer->commit();
    // Committing only hands the work to the GPU. The target may be read back once the buffer has
    // completed.
    commandBuffer->waitUntilCompleted();
    return testsupport::pixelsOf(target);
  }

  // Lists the pixels row by row. With keepLeftHalf, columns 0 to 5 keep the plain layer, which
  // covers all the black columns and three of the white ones, while columns 6 and 7 still show
  // half-opaque white. One image thus checks both sides of the selection's edge.
  static std::vector<Rgba> expected(bool keepLeftHalf) {
    std::vector<Rgba> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        out.push_back(keepLeftHalf && x < kWidth / 2 ? layerPixel(x, y)
                                                     : over(shapePixel(x, y), layerPixel(x, y)));
    return out;
  }

  std::shared_ptr<SelectionEnvironment> environment = std::make_shared<SelectionEnvironment>();
};

TEST_F(ShapeFilterTest, AnswersAsTheShapeToolsPass) {
  const auto pass = KPFilterProjector::create<KPShapeFilter>();
  EXPECT_TRUE(pass->shouldDoubleTapZoom());
  EXPECT_TRUE(pass->isTypeProjected());
  EXPECT_TRUE(pass->affectsAlpha());
  EXPECT_TRUE(pass->supportsUndoRedo());
  EXPECT_FALSE(pass->supportsMask()) << "no mask button while shapes are drawn";
  EXPECT_EQ(pass->customLeftButton3(), "deleteBin");
  EXPECT_EQ(pass->getFragmentShader(), "shape_filter_fragment_shader");
}

TEST_F(ShapeFilterTest, LaysThePremultipliedShapesOverTheLayerAlphaIncluded) {
  oZAppData::getAppData()->featureSettings()->setShapeTarget(
      testsupport::paintedImage(kWidth, kHeight, shapePixel));
  const auto pass = KPFilterProjector::create<KPShapeFilter>();
  EXPECT_EQ(offByMoreThanOne(run(*pass), expected(false)), 0);
}

TEST_F(ShapeFilterTest, LeavesTheShapesOutWhereTheSelectionIsOpaque) {
  oZAppData::getAppData()->featureSettings()->setShapeTarget(
      testsupport::paintedImage(kWidth, kHeight, shapePixel));
  environment->selection = testsupport::paintedImage(kWidth, kHeight, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kWidth / 2 ? 255 : 0)};
  });
  const auto pass = KPFilterProjector::create<KPShapeFilter>();
  // The expected image changes from layer to shape between columns 5 and 6 in one hard step, so
  // this runs with fast blur off. The size test below turns it on to get a softened selection.
  pass->setFastBlurSupported(false);
  EXPECT_EQ(offByMoreThanOne(run(*pass), expected(true)), 0);
}

TEST_F(ShapeFilterTest, WithoutAShapeTargetTheLayerShowsUnchanged) {
  oZAppData::getAppData()->featureSettings()->setShapeTarget(nullptr);
  const auto pass = KPFilterProjector::create<KPShapeFilter>();
  std::vector<Rgba> layer;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) layer.push_back(layerPixel(x, y));
  EXPECT_EQ(offByMoreThanOne(run(*pass), layer), 0);
  // Even without a target the pass holds a shape image, 2 by 2 in place of the layer's 12 by 8.
  // The comparison above shows that it adds nothing to the layer.
  ASSERT_TRUE(pass->lastShapeImage());
  EXPECT_EQ(pass->lastShapeImage()->size(), (plat::Size{2, 2}));
}

// The softened selection follows the selection's size from run to run.
TEST_F(ShapeFilterTest, ALaterSelectionOfAnotherSizeGetsItsOwnSoftenedImage) {
  oZAppData::getAppData()->featureSettings()->setShapeTarget(
      testsupport::paintedImage(kWidth, kHeight, shapePixel));
  const auto pass = KPFilterProjector::create<KPShapeFilter>();
  pass->setFastBlurSupported(true);
  // Both sizes go through the same pass, so a softened image kept from the 16-pixel run would show
  // up as the wrong size in the 32-pixel one. The pixels that run returns don't matter here.
  for (const int side : {16, 32}) {
    environment->selection = testsupport::paintedImage(side, side, [](int, int) { return Rgba{0, 0, 0, 0}; });
    run(*pass);
    ASSERT_TRUE(pass->blurredSelectionImage());
    EXPECT_EQ(pass->blurredSelectionImage()->size(), (plat::Size{double(side), double(side)}));
  }
}

}  // namespace
