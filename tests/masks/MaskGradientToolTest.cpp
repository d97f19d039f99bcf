// The three gradient tools through the mask view: each is dragged out,
// changed by its own handles and by two-finger gestures, and accepted as one
// mask step with the layer's alpha monotonic along its axis.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/oZUtility.h"
#include "masks/MaskFigureFixture.h"
#include "masks/oZMaskBiLinear.h"
#include "masks/oZMaskLinearGradient.h"
#include "masks/oZMaskRadial.h"

namespace {

using namespace masktest;

class MaskGradientToolTest : public MaskFigureFixture {
 protected:
  // Values along a row or column, starting at `from` and stepping by `step`.
  static std::vector<int> along(const std::vector<uint8_t>& alpha, int x, int y, int dx, int dy, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(at(alpha, x + i * dx, y + i * dy));
    return values;
  }
  static bool nonIncreasing(const std::vector<int>& values) {
    return std::is_sorted(values.rbegin(), values.rend());
  }
  static double distance(plat::Point a, plat::Point b) { return oZUtility::distanceOfPointFromPoint(a, b); }
  void expectPoint(plat::Point actual, plat::Point expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  }
};

TEST_F(MaskGradientToolTest, LinearIsDraggedPinchedAndAccepted) {
  const auto tool = std::make_shared<oZMaskLinearGradient>();
  useTool(tool);
  // The first touch is the middle; the finger pulls out B, A mirrors it.
  drag({view({0.5, 0.5}), view({0.6, 0.5}), view({0.7, 0.5})});
  expectPoint(tool->endPointA(), {0.3, 0.5}, 1e-6, "A");
  expectPoint(tool->endPointB(), {0.7, 0.5}, 1e-6, "B");
  EXPECT_EQ(tool->touchEnd(), -1);
  auto target = alphaOf(tool->renderTarget());
  EXPECT_EQ(at(target, 100, 150), 255) << "kept beyond A";
  EXPECT_EQ(at(target, 300, 150), 0) << "acted on beyond B";
  EXPECT_TRUE(nonIncreasing(along(target, 0, 150, 1, 0, kWidth)));
  EXPECT_EQ(along(target, 200, 0, 0, 1, kHeight), std::vector<int>(kHeight, at(target, 200, 0)))
      << "constant along the lines";
  screenshot("linear_overlay");

  // A pinch far from the gradient scales it about its own middle (to about
  // 0.76 of the layer's width, so that A stays on the screen).
  driver_->pinch(view({0.2, 0.2}), 60, 100);
  tick();
  expectPoint(tool->centerPoint(), {0.5, 0.5}, 1e-6, "middle");
  EXPECT_NEAR(distance(tool->endPointA(), tool->endPointB()), 0.4 * pinchFactor(60, 100), 1e-4);

  // Dragging end A moves B the other way.
  settle(0.5);
  drag({view(tool->endPointA()), view({0.1, 0.6})});
  expectPoint(tool->endPointB(), {1 - tool->endPointA().x, 1 - tool->endPointA().y}, 1e-6, "mirrored B");

  tool->buttonPressed(1);
  tick();
  EXPECT_EQ(history_->undoHead(), 1);
  EXPECT_FALSE(tool->pointsAdded());
  const auto alpha = layerAlpha();
  const plat::Point a = view(tool->endPointA()), b = view(tool->endPointB());
  std::vector<int> axis;
  for (int i = 0; i <= 100; ++i) {
    const double t = -0.2 + 1.4 * i / 100;
    const int x = std::clamp(int(a.x + t * (b.x - a.x)), 0, kWidth - 1);
    const int y = std::clamp(int(a.y + t * (b.y - a.y)), 0, kHeight - 1);
    axis.push_back(at(alpha, x, y));
  }
  EXPECT_TRUE(nonIncreasing(axis));
  EXPECT_EQ(axis.front(), kLayerAlpha);
  EXPECT_EQ(axis.back(), 0);
}

TEST_F(MaskGradientToolTest, LinearCancelWipesThePreviewAndKeepsTheHandles) {
  const auto tool = std::make_shared<oZMaskLinearGradient>();
  useTool(tool);
  // A tap places the points without a gradient: nothing to accept.
  tap(view({0.5, 0.5}));
  EXPECT_TRUE(tool->pointsAdded());
  EXPECT_FALSE(tool->readyToApply());
  settle(0.5);
  drag({view({0.2, 0.2}), view({0.3, 0.3})});
  EXPECT_FALSE(tool->gradientCreated()) << "away from the placed handles nothing is dragged";
  drag({view({0.5, 0.5}), view({0.5, 0.7})});
  EXPECT_TRUE(tool->readyToApply());

  tool->buttonPressed(0);
  tick();
  const auto target = alphaOf(tool->renderTarget());
  EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](uint8_t v) { return v == 255; }));
  EXPECT_TRUE(tool->pointsAdded());
  drag({view(tool->endPointB()), view({0.5, 0.8})});
  EXPECT_TRUE(tool->gradientCreated()) << "an old end handle brings the gradient back";
}

TEST_F(MaskGradientToolTest, BiLinearBandKeepsItsInnerProportionAndTurns) {
  const auto tool = std::make_shared<oZMaskBiLinear>();
  useTool(tool);
  drag({view({0.5, 0.5}), view({0.5, 0.35}), view({0.5, 0.2})});
  EXPECT_NEAR(tool->innerRatio(), 2.0 / 3, 1e-5);
  EXPECT_NEAR(tool->rotationAngle(), std::numbers::pi, 1e-5) << "A lies straight below the centre";
  auto target = alphaOf(tool->renderTarget());
  const auto column = along(target, 200, 150, 0, 1, 150);
  EXPECT_TRUE(nonIncreasing(column));
  EXPECT_EQ(at(target, 200, 150 + 55), 255) << "uniform up to the inner distance (60 px)";
  EXPECT_EQ(at(target, 200, 150 - 55), 255) << "on both sides";
  EXPECT_EQ(at(target, 200, 150 + 95), 0) << "acted on from the outer distance (90 px)";
  EXPECT_EQ(at(target, 10, 150 + 95), 0) << "the same along the band";
  screenshot("bilinear_overlay");

  driver_->pinch(view({0.5, 0.5}), 80, 100);
  tick();
  EXPECT_NEAR(tool->innerRatio(), 2.0 / 3, 1e-5) << "a pinch keeps the proportion";
  EXPECT_NEAR(distance(tool->centerPoint(), tool->endPointA()), 0.3 * pinchFactor(80, 100), 1e-4);

  // Inside the band on A's side, moved towards A: the inner distance reaches
  // the outer one and stays there; moved back past the centre it reaches 0.
  settle(0.5);
  drag({view({0.2, 0.6}), view({0.2, 0.7}), view({0.2, 0.8}), view({0.2, 0.9})});
  EXPECT_FLOAT_EQ(tool->innerRatio(), 1);
  settle(0.5);
  drag({view({0.35, 0.6}), view({0.4, 0.4}), view({0.5, 0.21})});
  EXPECT_FLOAT_EQ(tool->innerRatio(), 0);

  const float angle = tool->rotationAngle();
  driver_->rotate(view({0.5, 0.5}), 80, 0.5);
  tick();
  EXPECT_NEAR(tool->rotationAngle() - angle, appliedTurn(0.5), 1e-4);

  tool->buttonPressed(1);
  tick();
  EXPECT_EQ(history_->undoHead(), 1);
  const auto alpha = layerAlpha();
  const plat::Point c = view(tool->centerPoint()), a = view(tool->endPointA());
  std::vector<int> axis;
  for (int i = 0; i <= 60; ++i) {
    const double t = 1.3 * i / 60;
    axis.push_back(at(alpha, std::clamp(int(c.x + t * (a.x - c.x)), 0, kWidth - 1),
                      std::clamp(int(c.y + t * (a.y - c.y)), 0, kHeight - 1)));
  }
  EXPECT_TRUE(nonIncreasing(axis));
  // The inner distance is 0 here, so the ramp starts on the centre line
  // itself, up to a pixel from the first pixel's centre.
  EXPECT_NEAR(axis.front(), kLayerAlpha, 2);
  EXPECT_EQ(axis.back(), 0);
}

TEST_F(MaskGradientToolTest, RadialRingsFollowDragsAndStayPositive) {
  const auto tool = std::make_shared<oZMaskRadial>();
  useTool(tool);
  // A tap that does not drag leaves nothing behind.
  tap(view({0.2, 0.2}));
  EXPECT_FALSE(tool->pointsAdded());
  settle(0.5);
  drag({view({0.5, 0.5}), view({0.5, 0.4}), view({0.5, 0.3})});
  EXPECT_NEAR(tool->innerRatio(), 2.0 / 3, 1e-5);
  auto target = alphaOf(tool->renderTarget());
  EXPECT_TRUE(nonIncreasing(along(target, 200, 150, 1, 0, 150)));
  EXPECT_EQ(at(target, 200 + 38, 150), 255) << "inside the inner ring (40 px)";
  EXPECT_EQ(at(target, 200 - 62, 150), 0) << "outside the outer ring (60 px)";
  EXPECT_EQ(at(target, 200, 150 + 62), 0) << "a circle in pixels";
  screenshot("radial_overlay");

  // Outside the ring, moved outwards: the outer ring grows by that distance.
  settle(0.5);
  const double radius = distance(tool->centerPoint(), tool->endPointA());
  drag({view({0.9, 0.5}), view({0.925, 0.5}), view({0.95, 0.5})});
  EXPECT_NEAR(distance(tool->centerPoint(), tool->endPointA()), radius + 0.05, 1e-4);
  // Moved far past the centre the ring keeps a positive radius, on its side.
  settle(0.5);
  const plat::Point side = tool->endPointA();
  drag({view({0.9, 0.5}), view({0.7, 0.5}), view({0.5, 0.5})});
  EXPECT_NEAR(distance(tool->centerPoint(), tool->endPointA()), oZMaskRadial::kMinOuterRadius, 1e-5);
  EXPECT_GT((tool->endPointA().y - tool->centerPoint().y) * (side.y - tool->centerPoint().y), 0);

  settle(0.5);
  drag({view(tool->endPointB()), view({0.5, 0.35}), view({0.5, 0.25})});
  const plat::Point before = tool->endPointA();
  driver_->rotate(view({0.5, 0.5}), 80, 0.5);
  tick();
  EXPECT_EQ(tool->endPointA(), before) << "two-finger rotation changes nothing";

  tool->applyFloatingMask();
  tick();
  EXPECT_EQ(history_->undoHead(), 1);
  const auto alpha = layerAlpha();
  const auto row = along(alpha, int(view(tool->centerPoint()).x), 150, 1, 0, 150);
  EXPECT_TRUE(nonIncreasing(row));
  EXPECT_EQ(row.front(), kLayerAlpha);
  EXPECT_EQ(row.back(), 0);
}

}  // namespace
