#include <gtest/gtest.h>

#include "uikit/oZLoupePlacement.h"

using plat::Point;

namespace {

TEST(LoupePlacementTest, RoundLoupesStayClearOfTheEdgeInEveryOrientation) {
  // A phone turned on its side: 667 x 375, lift 140, a 130-point loupe.
  struct Step {
    int64_t orientation;
    Point finger;
    bool below;
    Point centre;
  };
  const Step steps[] = {
      // Landscape right (4): above is to the left; the edge is x = 0.
      {4, {300, 200}, false, {160, 200}},
      {4, {200, 200}, true, {340, 200}},
      {4, {224, 200}, true, {364, 200}},  // back above only 20 points clear
      {4, {226, 200}, false, {86, 200}},
      // Landscape left (3): above is to the right; the edge is the width.
      {3, {400, 200}, false, {540, 200}},
      {3, {470, 200}, true, {330, 200}},
      {3, {450, 200}, true, {310, 200}},
      {3, {440, 200}, false, {580, 200}},
  };
  bool below = false;
  for (const Step& step : steps) {
    const oZLoupePlacement::Bounds bounds{.orientation = step.orientation, .host = {667, 375}};
    EXPECT_EQ(oZLoupePlacement::roundCenter(step.finger, 140, {130, 130}, bounds, below), step.centre)
        << step.orientation << " at " << step.finger.x;
    EXPECT_EQ(below, step.below) << step.orientation << " at " << step.finger.x;
  }
}

TEST(LoupePlacementTest, SquareLoupesTakeTheOtherCornerWhenTheFingerComesNear) {
  struct Case {
    int64_t orientation;
    plat::Size host;
    Point finger;
    Point corner;  // the loupe's top-left point afterwards
  };
  // Status bar 20, bottom margin 34, side 130; the finger starts in the first corner's way.
  const Case cases[] = {
      {1, {375, 667}, {100, 150}, {0, 503}},
      {4, {667, 375}, {100, 300}, {537, 211}},
      {3, {667, 375}, {600, 100}, {0, 20}},
  };
  for (const Case& c : cases) {
    const oZLoupePlacement::Bounds bounds{
        .orientation = c.orientation, .host = c.host, .statusBarHeight = 20, .bottomMargin = 34};
    bool below = false;
    EXPECT_EQ(oZLoupePlacement::squareCorner(c.finger, 130, bounds, below), c.corner) << c.orientation;
    EXPECT_TRUE(below);
    // 105 points from the first corner's centre along one axis is not near.
    below = false;
    const Point first = oZLoupePlacement::squareCorner({-1000, -1000}, 130, bounds, below);
    const Point away{first.x + 65 + 105, first.y + 65};
    EXPECT_EQ(oZLoupePlacement::squareCorner(away, 130, bounds, below), first) << c.orientation;
    EXPECT_FALSE(below);
  }
  EXPECT_EQ(oZLoupePlacement::clampedTouchPoint({0, 700}, 130, {375, 667}), (Point{65, 602}));
}

}  // namespace
