// The figure tools' numbers that need no screen: the quarter turn, the
// linear gradient's shader segments, the figure shaders' names and the
// texture tool's placement from its frame and back.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "masks/KPMaskEllipse.h"
#include "masks/oZMaskFigureTool.h"
#include "masks/oZMaskLinearGradient.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(MaskFigureMath, QuarterTurnTurnsRightAnglesAndSnapsOthers) {
  struct Case {
    float degrees;
    float expected;
  };
  for (const auto& c : {Case{0, kPi / 2}, Case{90, kPi}, Case{180, 3 * kPi / 2}, Case{270, 2 * kPi},
                        Case{360, kPi / 2}, Case{30, 0}, Case{100, kPi / 2}, Case{170, kPi},
                        Case{300, -kPi / 2}, Case{-60, -kPi / 2}, Case{330, 0}, Case{45, 0}}) {
    EXPECT_NEAR(oZMaskFigureTool::rotateOrthogonal(c.degrees * kPi / 180), c.expected, 1e-5) << c.degrees;
  }
}

TEST(MaskFigureMath, LinearSegmentsArePerpendicularInThePixels) {
  // A layer twice as wide as tall: the diagonal A->B in fractions is not
  // perpendicular to (1, -1) in pixels but to (1, -4).
  const auto lines = oZMaskLinearGradient::computeGLParallenLines({0.4, 0.4}, {0.6, 0.6}, 2);
  for (const auto& segment : lines) {
    const double dx = segment[0].x - segment[1].x, dy = segment[0].y - segment[1].y;
    EXPECT_NEAR(dy / dx, -4, 1e-4);
    EXPECT_NEAR(std::hypot(dx, dy), 0.2, 1e-5);
  }
  EXPECT_NEAR((lines[0][0].x + lines[0][1].x) / 2, 0.4, 1e-6) << "through A";
  EXPECT_NEAR((lines[1][0].y + lines[1][1].y) / 2, 0.6, 1e-6) << "through B";

  const auto vertical = oZMaskLinearGradient::computeGLParallenLines({0.5, 0.2}, {0.5, 0.8}, 1.5f);
  EXPECT_NEAR(vertical[0][0].y, vertical[0][1].y, 1e-6) << "a vertical axis gives level segments";

  const plat::Point shifted = oZMaskLinearGradient::shiftedPointB({0.3, 0.4}, {0.3, 0.4});
  EXPECT_DOUBLE_EQ(shifted.x, 0.301);
  EXPECT_DOUBLE_EQ(shifted.y, 0.401);
  const plat::Point level = oZMaskLinearGradient::shiftedPointB({0.3, 0.4}, {0.5, 0.4});
  EXPECT_DOUBLE_EQ(level.x, 0.5);
  EXPECT_DOUBLE_EQ(level.y, 0.401);
}

TEST(MaskFigureMath, FigureTypesNameTheirFragmentFunctions) {
  EXPECT_EQ(KPMaskEllipse::fragmentFunctionForType(0, true), "mask_ellipse_solid_in_fragment_shader");
  EXPECT_EQ(KPMaskEllipse::fragmentFunctionForType(1, false), "mask_rect_solid_out_fragment_shader");
  EXPECT_EQ(KPMaskEllipse::fragmentFunctionForType(2, true), "mask_ellipse_gradient_in_fragment_shader");
  EXPECT_EQ(KPMaskEllipse::fragmentFunctionForType(3, false), "mask_rect_gradient_out_fragment_shader");
  EXPECT_EQ(KPMaskEllipse::fragmentFunctionForType(7, true), "mask_ellipse_solid_in_fragment_shader");
  EXPECT_EQ(KPMaskEllipse::fragmentFunctionForType(-1, false), "mask_rect_solid_in_fragment_shader");
}

}  // namespace
