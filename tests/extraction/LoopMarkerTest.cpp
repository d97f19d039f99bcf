/*
 * Draws strokes, regions and rings with known geometry and checks how oZLoopMarker and
 * KPContoursFinder trace them. The marker rewrites the image it is given: red tells inside (255),
 * outside (128) and stroke (0) apart, while blue and green mark the fringes inside and outside the
 * loop. Its answer is true only where the stroke separates the two sides. The contour finder is
 * expected to give one outline per border, so a ring yields two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "extraction/KPContoursFinder.h"
#include "extraction/oZLoopMarker.h"

namespace {

// The stroke reaches 53 pixels from the centre and the image edge is about 80 away, so there is
// room outside for pixels beyond the blur.
constexpr int kSide = 160;
constexpr double kCentre = 80;
constexpr double kRadius = 50;
constexpr double kHalfStroke = 3;

// A red stroke along a circle, leaving out `gapDegrees` of it.
std::shared_ptr<oZImage> ringStroke(double gapDegrees) {
  auto image = std::make_shared<oZImage>(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Angles run from 0 to 360 starting straight left of the centre, so a gap of 0 keeps the
      // whole circle and 40 cuts a wedge out of it.
      const double angle = std::atan2(y - kCentre, x - kCentre) * 180 / std::numbers::pi + 180;
      const bool stroke =
          std::fabs(std::hypot(x - kCentre, y - kCentre) - kRadius) <= kHalfStroke && angle >= gapDegrees;
      uint8_t* p = image->getPixelY(x, y);
      p[0] = stroke ? 255 : 0;
      p[1] = 0;
      p[2] = 0;
      p[3] = 255;
    }
  }
  return image;
}

TEST(LoopMarkerTest, AClosedRingBecomesATrimapWithSeedFringes) {
  auto image = ringStroke(0);
  oZLoopMarker marker;
  EXPECT_TRUE(marker.markLoop(image));
  int inner = 0;
  int outer = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
      const uint8_t* p = image->getPixelY(x, y);
      const double distance = std::hypot(x - kCentre, y - kCentre) - kRadius;
      // Beyond the stroke and its widest blur (radius 10) the sides are known.
      if (distance < -kHalfStroke - 11) {
        ASSERT_EQ(p[0], 255);
      } else if (distance > kHalfStroke + 11) {
        ASSERT_EQ(p[0], 128);
      } else if (std::fabs(distance) <= kHalfStroke) {
        ASSERT_EQ(p[0], 0);
      }
      // Fringe pixels may appear at varying distances, but never on the stroke or across it.
      if (p[2] == 255) {
        ++inner;
        ASSERT_LT(distance, -kHalfStroke);
      }
      if (p[1] == 255) {
        ++outer;
        ASSERT_GT(distance, kHalfStroke);
      }
    }
  }
  // The checks in the loop would also pass if there were no fringe at all, so a minimum count is
  // required. The inner edge, at radius 47, is about 295 pixels round.
  EXPECT_GT(inner, 50);
  EXPECT_GT(outer, 50);
}

TEST(LoopMarkerTest, AnOpenArcOrNoStrokeAnswersNo) {
  for (double gap : {40.0, 360.0}) {
    SCOPED_TRACE(gap);
    auto image = ringStroke(gap);
    oZLoopMarker marker;
    EXPECT_FALSE(marker.markLoop(image));
    // The outside flooded the inside as well.
    EXPECT_EQ(image->getPixelY(int(kCentre), int(kCentre))[0], 128);
    int innerFringe = 0;
    for (int i = 0; i < kSide * kSide; ++i) innerFringe += image->pixelArray()[i * 4 + 2] == 255;
    // Without an enclosed side there is nothing for an inner fringe to border.
    EXPECT_EQ(innerFringe, 0);
  }
  oZLoopMarker marker;
  EXPECT_FALSE(marker.markLoop(std::make_shared<oZImage>(2, 2)));
  EXPECT_FALSE(marker.markLoop(nullptr));
}

TEST(LoopMarkerTest, StartTraversingRecordsAClosedWalk) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> region;
    // Expected points in walking order, clockwise on screen, without repeating the start at the
    // end.
    std::vector<plat::Point> loop;  // empty: no loop kept
  };
  const Case cases[] = {
      {"square",
       {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
       {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}}},
      {"isolated pixel", {{1, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = std::make_shared<oZImage>(6, 6);
    std::fill(image->pixelArray(), image->pixelArray() + 6 * 6 * 4, uint8_t{0});
    // Alpha starts at 255 everywhere, so a 0 found afterwards was set by the walk.
    image->setAlpha(255);
    for (const auto& [x, y] : c.region) image->getPixelY(x, y)[0] = 255;
    oZLoopMarker marker;
    marker.startTraversingFromXY(image, 1, 1);
    if (c.loop.empty()) {
      EXPECT_TRUE(marker.loops().empty());
      continue;
    }
    ASSERT_EQ(marker.loops().size(), 1u);
    EXPECT_EQ(marker.loops()[0], c.loop);
    for (const plat::Point& p : c.loop) {
      // Walked pixels get full green and lose their alpha.
      EXPECT_EQ(image->getPixelY(int(p.x), int(p.y))[1], 255);
      EXPECT_EQ(image->getPixelY(int(p.x), int(p.y))[3], 0);
    }
    // The centre of the square has no side on the border, so the walk must leave it untouched.
    EXPECT_EQ(image->getPixelY(2, 2)[3], 255);
  }
}

TEST(ContoursFinderTest, OutlinesEveryShapeAndHole) {
  struct Case {
    const char* name;
    uint8_t ring;  // value of the ring's pixels
    size_t contours;
  };
  // A value of 129 counts as shape and 128 does not, which fixes the threshold between them.
  const Case cases[] = {{"ring", 255, 2}, {"ring at 129", 129, 2}, {"ring at 128", 128, 0}, {"empty", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oZImage8Bit mask(plat::Size{40, 30});
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const double d = std::hypot(x - 20, y - 15);
        if (d >= 6 && d <= 11) mask.setPixelXY(c.ring, x, y);
      }
    }
    const auto contours = KPContoursFinder().findContours(mask);
    ASSERT_EQ(contours.size(), c.contours);
    for (const auto& contour : contours) {
      // Outline points lie on the ring's own pixels, even for the contour around the hole.
      for (const plat::Point& p : contour) EXPECT_EQ(mask.getPixelY(int(p.x), int(p.y)), c.ring);
    }
  }
  EXPECT_TRUE(KPContoursFinder().findContours(oZImage8Bit()).empty());
}

}  // namespace
