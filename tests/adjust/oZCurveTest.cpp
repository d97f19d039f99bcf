#include <gtest/gtest.h>

#include <cmath>

#include "adjust/oZCurve.h"

namespace {
oZCurve curveThrough(std::initializer_list<plat::Point> points, bool range = true) {
  oZCurve curve;
  for (const auto& p : points) curve.addPoint(p);
  if (range) curve.setRangeMax(0, 255);
  return curve;
}
}  // namespace

TEST(oZCurveTest, TwoPointsSampleAStraightLineWhoseEndRepeats) {
  auto identity = curveThrough({{0, 0}, {255, 255}});
  EXPECT_EQ(identity.getCurveWidth(), 256);
  for (int i = 0; i < 255; ++i)
    ASSERT_EQ(identity.getCurvePoint(i), (plat::Point{double(i), double(i)})) << i;
  EXPECT_EQ(identity.getCurvePoint(255), (plat::Point{254, 254}));
  EXPECT_EQ(identity.getCurvePoint(256), plat::Point{});
  EXPECT_EQ(identity.getCurvePoint(-1), plat::Point{});

  // A steep line steps y and moves x by |dx / dy|.
  auto steep = curveThrough({{0, 0}, {2, 8}}, false);
  EXPECT_EQ(steep.getCurveWidth(), 3);
  EXPECT_EQ(steep.getCurvePoint(0).y, 3);  // y 0..3 land on x 0 .. 0.75; the last write wins
  EXPECT_EQ(steep.getCurvePoint(1).y, 7);
  EXPECT_EQ(steep.getCurvePoint(2), steep.getCurvePoint(1));
}

TEST(oZCurveTest, SplineThroughThreePointsHitsEveryInputOnce) {
  // The exposure curve for exposure 0: through (127, 128).
  auto curve = curveThrough({{0, 0}, {127, 128}, {255, 255}});
  ASSERT_EQ(curve.getCurveWidth(), 256);
  int previous = -1;
  for (int i = 0; i < 256; ++i) {
    const auto p = curve.getCurvePoint(i);
    ASSERT_LE(std::abs(p.x - i), 0.5) << i;  // every input has its own sample
    ASSERT_GE(int(p.y), previous) << i;      // rising
    ASSERT_LE(int(p.y) - previous, 2) << i;
    previous = int(p.y);
  }
  EXPECT_EQ(curve.getCurvePoint(0).y, 0);
  EXPECT_EQ(curve.getCurvePoint(127).y, 128);
  EXPECT_EQ(curve.getCurvePoint(255).y, 255);
  // A brightening middle point lifts the curve between the ends.
  auto bright = curveThrough({{0, 0}, {64, 191}, {255, 255}});
  EXPECT_GT(bright.getCurvePoint(128).y, 200);
  // Samples follow a changed point at the next read.
  curve.movePointAtIndex({127, 60}, 1);
  EXPECT_TRUE(curve.dirtyBit());
  EXPECT_EQ(curve.getCurvePoint(127).y, 60);
  EXPECT_FALSE(curve.dirtyBit());
}

TEST(oZCurveTest, RangeClampsSamplesOnlyWhenSet) {
  auto overshoot = [](bool range) {
    // A steep middle makes the spline overshoot above 255 and below 0.
    auto curve = curveThrough({{0, 0}, {100, 0}, {110, 255}, {255, 255}}, range);
    int low = 0, high = 0;
    for (int i = 0; i < curve.getCurveWidth(); ++i) {
      low = std::min(low, int(curve.getCurvePoint(i).y));
      high = std::max(high, int(curve.getCurvePoint(i).y));
    }
    return std::pair{low, high};
  };
  const auto [freeLow, freeHigh] = overshoot(false);
  EXPECT_LT(freeLow, 0);
  EXPECT_GT(freeHigh, 255);
  const auto [clampedLow, clampedHigh] = overshoot(true);
  EXPECT_EQ(clampedLow, 0);
  EXPECT_EQ(clampedHigh, 255);
}

TEST(oZCurveTest, ControlPointEditing) {
  oZCurve curve;
  EXPECT_EQ(curve.insertPoint({5, 5}), -1);  // no list yet
  for (int i = 0; i < 8; ++i) curve.addPoint({40.0 * i, 20.0 * i});
  curve.addPoint({999, 999});
  EXPECT_EQ(curve.getControlPointCount(), 8);
  EXPECT_EQ(curve.insertPoint({10, 10}), -1);

  auto edited = curveThrough({{0, 0}, {100, 100}, {255, 255}});
  EXPECT_EQ(edited.insertPoint({100, 50}), 2);  // after the point with the same x
  EXPECT_EQ(edited.getControlPoint(2), (plat::Point{100, 50}));
  edited.removePoint(2);
  edited.removePoint(0);  // the ends stay
  edited.removePoint(2);
  EXPECT_EQ(edited.getControlPointCount(), 3);
  EXPECT_EQ(edited.getControlPoint(-4), (plat::Point{0, 0}));  // clamped, not refused
  EXPECT_EQ(edited.getControlPoint(40), (plat::Point{255, 255}));

  struct Move {
    plat::Point to;
    int index;
    plat::Point stored;
  };
  const Move moves[] = {{{40, 70}, 0, {0, 70}},       // the first point keeps x 0
                        {{200, 300}, 2, {255, 255}},  // the last keeps its x; y clamped
                        {{10, 90}, 1, {30, 90}},      // 30 from the left neighbour
                        {{240, 90}, 1, {225, 90}}};   // 30 from the right one
  for (const auto& m : moves) {
    edited.movePointAtIndex(m.to, m.index);
    EXPECT_EQ(edited.getControlPoint(m.index), m.stored) << m.index;
  }
  edited.movePointAtIndex({1, 1}, 3);  // out of range: ignored
  EXPECT_EQ(edited.getControlPointCount(), 3);

  oZCurve empty;
  EXPECT_EQ(empty.getControlPoint(0), plat::Point{});
  EXPECT_EQ(empty.getLastControlPoint(), plat::Point{});
  EXPECT_EQ(empty.getCurveWidth(), 0);
}

TEST(oZCurveTest, NearestControlPoint) {
  auto curve = curveThrough({{0, 0}, {10, 0}, {20, 0}});
  EXPECT_EQ(curve.getControlPointAroundRadius({5, 0}, 6), 0);  // equal distances: lower index
  EXPECT_EQ(curve.getControlPointAroundRadius({14, 0}, 6), 1);
  EXPECT_EQ(curve.getControlPointAroundRadius({15, 3}, 3), -1);
  EXPECT_EQ(curve.getControlPointAroundRadius({23, 0}, 3), -1);  // exactly at the radius
  EXPECT_EQ(oZCurve().getControlPointAroundRadius({0, 0}, 100), -1);
}

TEST(oZCurveTest, ResetCopyAndRanges) {
  auto ranged = curveThrough({{0, 10}, {90, 40}, {180, 170}}, false);
  ranged.setRangeMax(0, 200);
  ranged.setRangeMax(5, 5);  // refused: the previous range stays
  EXPECT_EQ(ranged.maxY(), 200);
  ranged.reset();
  ASSERT_EQ(ranged.getControlPointCount(), 2);
  EXPECT_EQ(ranged.getControlPoint(1), (plat::Point{200, 200}));

  auto free = curveThrough({{0, 10}, {90, 40}, {180, 170}}, false);
  free.reset();
  EXPECT_EQ(free.getControlPoint(0), (plat::Point{0, 10}));
  EXPECT_EQ(free.getControlPoint(1), (plat::Point{180, 170}));

  oZCurve copy;
  copy.copy(ranged);
  EXPECT_TRUE(copy.hasRange());
  EXPECT_EQ(copy.getControlPointCount(), 2);
  EXPECT_EQ(copy.getCurvePoint(100), ranged.getCurvePoint(100));
  copy.copy(copy);
  EXPECT_EQ(copy.getControlPointCount(), 2);
  copy.cleanup();
  EXPECT_FALSE(copy.hasRange());
  EXPECT_EQ(copy.getControlPointCount(), 0);

  // Points far outside any editing range yield no samples instead of billions.
  auto huge = curveThrough({{0, 0}, {3e9, 3e9}}, false);
  EXPECT_EQ(huge.getCurveWidth(), 0);
  EXPECT_EQ(huge.getCurvePoint(5), plat::Point{});
}
