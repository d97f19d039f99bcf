#include <gtest/gtest.h>

#include "EngineTest.h"
#include "gpu/KPPixelProjector.h"
#include "gpu/YBImageAlphaProjector.h"
#include "gpu/oZImageProjector.h"

using namespace enginetest;

namespace {
class KPRectangleProjectorTest : public EngineTest {};
}  // namespace

TEST_F(KPRectangleProjectorTest, RectangleSnapsToWholeTargetPixels) {
  struct Case {
    plat::Rect rect;
    plat::Size target;
    plat::Rect snapped;
  };
  const Case cases[] = {
      {{0.1, 0.1, 0.25, 0.25}, {10, 10}, {0.1, 0.1, 0.3, 0.3}},  // 2.5 pixels become 3
      {{0.25, 0.05, 0.5, 0.1}, {10, 10}, {0.3, 0.1, 0.5, 0.1}},  // halves round away from zero
      {{0, 0, 1, 1}, {7, 3}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    const auto s = KPRectangleProjector::snapRectToTarget(c.rect, c.target);
    EXPECT_NEAR(s.origin.x, c.snapped.origin.x, 1e-6);
    EXPECT_NEAR(s.origin.y, c.snapped.origin.y, 1e-6);
    EXPECT_NEAR(s.size.width, c.snapped.size.width, 1e-6);
    EXPECT_NEAR(s.size.height, c.snapped.size.height, 1e-6);
  }
  const auto positions = KPRectangleProjector::positionsForRect({0.25, 0.5, 0.5, 0.25});
  const KPRectangleProjector::Quad expected{-0.5f, 0, 0.5f, 0, -0.5f, -0.5f, 0.5f, -0.5f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(positions[i], expected[i]) << i;
}

TEST_F(KPRectangleProjectorTest, CopiesIntoTheRectangleOnlyAndHonoursTheWriteMask) {
  auto source = makeFilled(4, 4, {200, 100, 50, 255});
  for (bool pixel : {true, false}) {
    std::unique_ptr<KPRectangleProjector> colourOnly;
    if (pixel)
      colourOnly = std::make_unique<KPPixelProjector>(14u, context_);
    else
      colourOnly = std::make_unique<oZImageProjector>(14u, context_);
    ASSERT_TRUE(colourOnly->hasPipeline());
    auto target = makeFilled(10, 10, {1, 2, 3, 40});
    colourOnly->projectImageOnTargetInsideRect(source, target, {0.1, 0.1, 0.25, 0.25});
    const auto out = pixels(target);
    EXPECT_EQ(at(out, 10, 1, 1), (Rgba{200, 100, 50, 40})) << pixel;  // alpha kept
    EXPECT_EQ(at(out, 10, 3, 3), (Rgba{200, 100, 50, 40})) << pixel;  // 2.5 pixels drawn as 3
    EXPECT_EQ(at(out, 10, 4, 4), (Rgba{1, 2, 3, 40})) << pixel;
    EXPECT_EQ(at(out, 10, 0, 0), (Rgba{1, 2, 3, 40})) << pixel;
  }
  KPPixelProjector all(context_);
  auto target = makeFilled(10, 10, {1, 2, 3, 40});
  all.projectImageOnTargetInsideRect(source, target, {0, 0, 0.5, 1});
  all.projectImageOnTargetInsideRect(source, target, {0.5, 0, 0.5, 0.5});  // waits for the first run
  const auto out = pixels(target);
  EXPECT_EQ(at(out, 10, 2, 8), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(at(out, 10, 8, 2), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(at(out, 10, 8, 8), (Rgba{1, 2, 3, 40}));
}

TEST_F(KPRectangleProjectorTest, ImageAlphaProjectorTakesAlphaFromTheSecondImagesRed) {
  YBImageAlphaProjector projector(context_);
  ASSERT_TRUE(projector.hasPipeline());
  auto colour = makeImage(4, 4, [](int x, int) { return Rgba{uint8_t(60 * x), 90, 30, 255}; });
  auto alpha = makeImage(4, 4, [](int, int y) { return Rgba{uint8_t(50 + 40 * y), 7, 7, 7}; });
  auto target = makeFilled(8, 8, {1, 2, 3, 4});
  projector.projectImageAndAlphaOnTargetInsideRect(colour, alpha, target, {0.5, 0.5, 0.5, 0.5});
  const auto out = pixels(target);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(at(out, 8, 4 + x, 4 + y), (Rgba{uint8_t(60 * x), 90, 30, uint8_t(50 + 40 * y)}));
  EXPECT_EQ(at(out, 8, 3, 3), (Rgba{1, 2, 3, 4}));
  EXPECT_EQ(at(out, 8, 7, 0), (Rgba{1, 2, 3, 4}));
}
