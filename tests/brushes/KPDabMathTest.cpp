#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "brushes/KPDabMath.h"

namespace {

// Where a corner of the unit quad lands, in target pixels.
plat::Point cornerPixel(const std::array<float, 16>& m, double width, double height, float u, float v) {
  const double x = m[0] * u + m[4] * v + m[12];
  const double y = m[1] * u + m[5] * v + m[13];
  return {(x + 1) / 2 * width, (1 - y) / 2 * height};
}

// The unit quad becomes a square of the dab's side about its centre, turned
// clockwise on screen by a positive angle, on square and oblong targets.
TEST(DabMathTest, TheDabTransformPlacesASquareOfTheDabsSide) {
  struct Case {
    double width, height;
    plat::Point centre;
    float side, angle;
  };
  const double pi = std::numbers::pi;
  for (const Case c :
       {Case{256, 256, {100, 40}, 20, 0}, Case{640, 360, {10, 300}, 50, 0},
        Case{640, 360, {320, 180}, 40, static_cast<float>(pi / 2)}, Case{300, 500, {120, 260}, 33, 0.7f}}) {
    const auto m = kpdab::dabTransform(c.width, c.height, c.centre, c.side, c.angle);
    const double half = c.side / 2.0;
    // The quad's top-left corner (u -1, v +1) and its right-hand neighbour.
    const auto topLeft = cornerPixel(m, c.width, c.height, -1, 1);
    const auto topRight = cornerPixel(m, c.width, c.height, 1, 1);
    const double cosine = std::cos(c.angle), sine = std::sin(c.angle);
    EXPECT_NEAR(topLeft.x, c.centre.x + (-half * cosine + half * sine), 1e-3);
    EXPECT_NEAR(topLeft.y, c.centre.y + (-half * sine - half * cosine), 1e-3);
    EXPECT_NEAR(std::hypot(topRight.x - topLeft.x, topRight.y - topLeft.y), c.side, 1e-3);
    const auto middle = cornerPixel(m, c.width, c.height, 0, 0);
    EXPECT_NEAR(middle.x, c.centre.x, 1e-3);
    EXPECT_NEAR(middle.y, c.centre.y, 1e-3);
  }
}

TEST(DabMathTest, CurvesAndJittersKeepTheirEndsAndRanges) {
  const std::array<plat::Point, 4> points{{{0, 0}, {10, 30}, {40, 30}, {50, 0}}};
  EXPECT_EQ(kpdab::CubicBezier(points, 0), points[0]);
  EXPECT_EQ(kpdab::CubicBezier(points, 1), points[3]);
  struct Case {
    double value;
    float amount;
    int32_t draw;
    double hue, shade;
  };
  // (100 - draw mod 201) / 100 spans -1 to 1: hues wrap once, shades clamp.
  for (const Case c : {Case{0.5, 0.2f, 100, 0.5, 0.5}, Case{0.9, 0.3f, 0, 0.2, 1.0},
                       Case{0.1, 0.3f, 200, 0.8, 0.0}, Case{0.5, 2.0f, 0, 1.0, 1.0}}) {
    EXPECT_NEAR(kpdab::randomizeHue(c.value, c.amount, c.draw), c.hue, 1e-6) << c.value;
    EXPECT_NEAR(kpdab::randomizeSB(c.value, c.amount, c.draw), c.shade, 1e-6) << c.value;
  }
  for (const plat::graphics::Color colour :
       {plat::graphics::Color{0.8, 0.2, 0.1, 1}, plat::graphics::Color{0.1, 0.5, 0.9, 0.5},
        plat::graphics::Color{0.3, 0.3, 0.3, 1}}) {
    const auto back = kpdab::hsbToColor(kpdab::colorToHsb(colour));
    EXPECT_NEAR(back.red, colour.red, 1e-9);
    EXPECT_NEAR(back.green, colour.green, 1e-9);
    EXPECT_NEAR(back.blue, colour.blue, 1e-9);
    EXPECT_EQ(back.alpha, colour.alpha);
  }
}

}  // namespace
