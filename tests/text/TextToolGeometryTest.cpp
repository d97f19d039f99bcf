// The text tool's snapping and quarter turn, on exact numbers.

#include <gtest/gtest.h>

#include <numbers>

#include "text/KPTextToolGeometry.h"

namespace {

using Geometry = KPTextToolGeometry;
constexpr plat::Rect kCanvas{10, 20, 200, 100};

// A box of 40 x 20 points whose top-left corner is at `corner`.
Geometry::Points boxAt(plat::Point corner) {
  const double x = corner.x;
  const double y = corner.y;
  return {plat::Point{x, y}, plat::Point{x + 40, y}, plat::Point{x + 40, y + 20}, plat::Point{x, y + 20},
          plat::Point{x + 20, y + 10}};
}

}  // namespace

TEST(TextToolGeometryTest, ThePointGoesToTheNearestOfTheThreeLinesOfEachAxis) {
  struct Case {
    plat::Point point;
    plat::Size expected;
  };
  const Case cases[] = {
      {{12, 23}, {-2, -3}},    // near edges
      {{205, 118}, {5, 2}},    // far edges
      {{108, 69}, {2, 1}},     // centre lines
      {{60, 45}, {-50, -25}},  // as far from the near edge as from the centre: the edge
      {{160, 95}, {50, 25}},   // as far from the far edge as from the centre: the edge
      {{110, 70}, {0, 0}},     // on the centre lines
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    const plat::Size d = Geometry::getSnapDistanceFromInRect(c.point, kCanvas);
    EXPECT_FLOAT_EQ(float(d.width), float(c.expected.width));
    EXPECT_FLOAT_EQ(float(d.height), float(c.expected.height));
  }
}

TEST(TextToolGeometryTest, ACornerWithinThreePointsSnapsWithOneHapticAndExactlyThreeMovesWithoutAFlag) {
  // 2.9 points right of the left edge: moved 2.9 left, one haptic.
  auto snap = Geometry::snapPointsInRect(boxAt({12.9, 40}), kCanvas, {});
  EXPECT_NEAR(snap.displacement.width, -2.9, 1e-5);
  EXPECT_EQ(snap.displacement.height, 0);
  EXPECT_TRUE(snap.haptic);
  EXPECT_TRUE(snap.flags[0]) << "the top-left corner's x";
  // Still in range with the flags of the previous step: no further haptic.
  snap = Geometry::snapPointsInRect(boxAt({12.0, 40}), kCanvas, snap.flags);
  EXPECT_FALSE(snap.haptic);
  EXPECT_NEAR(snap.displacement.width, -2.0, 1e-6);

  // Exactly 3 points: moved, but no flag and no haptic.
  snap = Geometry::snapPointsInRect(boxAt({13, 40}), kCanvas, {});
  EXPECT_EQ(snap.displacement.width, -3);
  EXPECT_FALSE(snap.haptic);
  for (const bool flag : snap.flags) EXPECT_FALSE(flag);
  // Beyond 3: nothing.
  snap = Geometry::snapPointsInRect(boxAt({13.5, 40}), kCanvas, {});
  EXPECT_EQ(snap.displacement.width, 0);
}

TEST(TextToolGeometryTest, TheSmallestDisplacementPerAxisWinsAndTheCentreSnapsToTheCentreLines) {
  // The box's centre 1 point right of the canvas's vertical centre line,
  // its sides 19 and 21 points from it.
  const Geometry::Points points = boxAt({91, 50});
  const auto snap = Geometry::snapPointsInRect(points, kCanvas, {});
  EXPECT_FLOAT_EQ(float(snap.displacement.width), -1.0f);
  EXPECT_TRUE(snap.flags[8]) << "the centre's x";
  // The centre 1.5 points below the horizontal centre line, every edge of
  // the box farther from a line: the centre's correction.
  const auto lower = Geometry::snapPointsInRect(boxAt({91, 61.5}), kCanvas, {});
  EXPECT_FLOAT_EQ(float(lower.displacement.height), -1.5f);
}

TEST(TextToolGeometryTest, TheCornerTapTurnsToTheNextOrNearestQuarter) {
  const auto degrees = [](double d) { return d * std::numbers::pi / 180; };
  struct Case {
    double from;
    double to;
  };
  const Case cases[] = {
      {30, 0},    {44.99, 0}, {45, 0},   {45.01, 90}, {90.005, 180}, {0, 90},  {90, 180}, {180, 270},
      {270, 360}, {360, 90},  {100, 90}, {200, 180},  {300, -90},    {320, 0}, {-30, 0},  {-90, 360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_NEAR(Geometry::rotateOrthogonal(degrees(c.from)), degrees(c.to), 1e-6);
  }
}
