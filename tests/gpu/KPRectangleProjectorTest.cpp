/*
 * Checks how projectors draw an image into a rectangle given in fractions of the target's size.
 * Rounding that rectangle to whole pixels and turning a rectangle into quad corners are checked
 * first, as plain arithmetic. The other tests draw small images, read the target back and compare
 * pixels inside and outside the rectangle. Expected merges come from a CPU blend whose argument
 * order says which image is on top.
 */
#include <gtest/gtest.h>

#include <cmath>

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
  // Rectangle y runs down while quad y runs up, so y maps to 1 - 2y: the top edge 0.5 becomes 0
  // and the bottom edge 0.75 becomes -0.5. The top corners come first.
  const auto positions = KPRectangleProjector::positionsForRect({0.25, 0.5, 0.5, 0.25});
  const KPRectangleProjector::Quad expected{-0.5f, 0, 0.5f, 0, -0.5f, -0.5f, 0.5f, -0.5f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(positions[i], expected[i]) << i;
}

namespace {
// Straight-alpha "top over bottom", in bytes.
Rgba over(Rgba top, Rgba bottom) {
  const double ta = top[3] / 255.0, ba = bottom[3] / 255.0;
  const double alpha = ta + ba * (1 - ta);
  Rgba out{bottom[0], bottom[1], bottom[2], 0};
  // With both inputs clear, the division below would be by zero, so the bottom's colour is kept
  // with alpha 0.
  if (alpha <= 0) return out;
  for (int k = 0; k < 3; ++k)
    out[k] = uint8_t(std::lround((top[k] * ta + bottom[k] * ba * (1 - ta)) / alpha));
  out[3] = uint8_t(std::lround(alpha * 255));
  return out;
}
}  // namespace

// The image projector lays the patch over the target; the pixel projector
// keeps the target over the patch. Both touch only the snapped rectangle and
// the channels of their write mask.
TEST_F(KPRectangleProjectorTest, MergesIntoTheRectangleOnlyAndHonoursTheWriteMask) {
  // Alphas step through 0, 85, 170 and 255 in different patterns, so the rectangle meets opaque,
  // partial and clear pixels, with both images clear at (1, 1).
  const auto sourcePixel = [](int x, int y) { return Rgba{200, 100, 50, uint8_t(85 * ((x + y) % 4))}; };
  const auto targetPixel = [](int x, int y) { return Rgba{10, 20, 230, uint8_t(85 * ((x * 3 + y) % 4))}; };
  // Three texels a side match the snapped 3-pixel rectangle, so each pixel inside has exactly one
  // source texel to compare with.
  auto source = makeImage(3, 3, sourcePixel);
  for (bool pixel : {true, false}) {
    for (uint32_t mask : {14u, 15u}) {
      std::unique_ptr<KPRectangleProjector> projector;
      if (pixel)
        projector = std::make_unique<KPPixelProjector>(mask, context_);
      else
        projector = std::make_unique<oZImageProjector>(mask, context_);
      ASSERT_TRUE(projector->hasPipeline());
      auto target = makeImage(10, 10, targetPixel);
      projector->projectImageOnTargetInsideRect(source, target, {0.1, 0.1, 0.25, 0.25});  // pixels 1..3
      const auto out = pixels(target);
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
          const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
          const Rgba before = targetPixel(x, y);
          Rgba want = before;
          if (inside) {
            const Rgba patch = sourcePixel(x - 1, y - 1);
            want = pixel ? over(before, patch) : over(patch, before);
            // Mask 14 keeps the target's alpha, yet the colours are still those worked out with
            // the blended alpha.
            if (mask == 14) want[3] = before[3];
          }
          const Rgba got = at(out, 10, x, y);
          for (int k = 0; k < 4; ++k)
            ASSERT_NEAR(got[k], want[k], 1)
                << (pixel ? "pixel " : "image ") << mask << " at " << x << "," << y;
        }
      }
    }
  }
  // A clear target lets the patch show in full even though this projector keeps the target on top.
  // The rectangles don't overlap: the left half must survive the second run.
  KPPixelProjector all(context_);
  auto target = makeFilled(10, 10, {1, 2, 3, 0});
  auto opaque = makeFilled(4, 4, {200, 100, 50, 255});
  all.projectImageOnTargetInsideRect(opaque, target, {0, 0, 0.5, 1});
  all.projectImageOnTargetInsideRect(opaque, target, {0.5, 0, 0.5, 0.5});  // waits for the first run
  const auto out = pixels(target);
  EXPECT_EQ(at(out, 10, 2, 8), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(at(out, 10, 8, 2), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(at(out, 10, 8, 8), (Rgba{1, 2, 3, 0}));
}

TEST_F(KPRectangleProjectorTest, ImageAlphaProjectorTakesAlphaFromTheSecondImagesRed) {
  YBImageAlphaProjector projector(context_);
  ASSERT_TRUE(projector.hasPipeline());
  auto colour = makeImage(4, 4, [](int x, int) { return Rgba{uint8_t(60 * x), 90, 30, 255}; });
  // Red alone varies and the other channels hold 7, so alpha taken from the wrong channel would
  // show. The 4x4 images fill pixels 4 to 7 one to one, which allows an exact match.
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
