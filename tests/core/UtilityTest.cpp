/*
 * Checks the geometry, image and text helpers of oZUtility against results that can be worked out
 * by hand. Most tests walk a table of cases, with the awkward inputs beside the ordinary ones: NaN
 * and infinite coordinates, segments of no length, images one pixel wide, and missing resources.
 * Screen coordinates are used throughout, with y growing downwards, which decides what clockwise
 * and the quadrants mean. The text tests measure the drawn pixels and proportions instead of
 * comparing whole pictures, so they do not depend on the exact shape of the letters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UUID.h"
#include "platform/imageio/ImageDestination.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::graphics::Image;

namespace {

// Wide enough for results that pass through float, while the expected values are written as
// double.
constexpr double kFloatTolerance = 1e-5;

void expectNear(Point actual, Point expected, double tolerance = kFloatTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(UtilityTest, MaxSizeNeverEnlargesAndRoundsTheShorterSide) {
  struct Case {
    int maxDim;
    Size size, expected;
  };
  // Sizes already within the limit come back untouched, fractions included: 512.6 still counts as
  // within 512. Otherwise the longer side becomes the limit and the other is rounded to the
  // nearest whole number: 1501 * 1000 / 3000 = 500.33 gives 500, and 150 * 100 / 301 = 49.8 gives
  // 50.
  const std::vector<Case> cases = {
      {1024, {4000, 3000}, {1024, 768}}, {512, {300, 512.6}, {300, 512.6}}, {1024, {800, 600}, {800, 600}},
      {100, {300, 300}, {100, 100}},     {100, {150, 301}, {50, 100}},      {100, {301, 150}, {100, 50}},
      {1000, {3000, 1501}, {1000, 500}}, {1000, {3000, 1503}, {1000, 501}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
    EXPECT_EQ(oZUtility::getMaxSizeForMaxDimArbitrarySize(c.maxDim, c.size), c.expected);
  }
}

TEST(UtilityTest, DistancesToPointsLinesAndSegments) {
  EXPECT_FLOAT_EQ(oZUtility::distanceOfPointFromPoint({0, 0}, {3, 4}), 5.0f);
  // Axis-parallel lines give the same signed distance whichever end comes first.
  struct LineCase {
    Point p, a, b;
    float expected;
  };
  // The sign tells the side. A point with greater y than a horizontal line gets a negative
  // distance, and a point with greater x than a vertical line a positive one.
  const std::vector<LineCase> lines = {
      {{0, 5}, {10, 0}, {-10, 0}, -5},
      {{0, 5}, {-10, 0}, {10, 0}, -5},
      {{5, 0}, {0, 10}, {0, -10}, 5},
      {{5, 0}, {0, -10}, {0, 10}, 5},
  };
  for (const LineCase& c : lines)
    EXPECT_FLOAT_EQ(oZUtility::distanceOfPointFromLinePoint1Point2(c.p, c.a, c.b), c.expected);

  struct SegmentCase {
    Point p, a, b;
    double expected;
  };
  // Beyond an end the distance is measured to that end: (13, 4) lies 3 and 4 away from (10, 0),
  // which gives 5. A segment of no length acts as a point and must not lead to a division by zero.
  const std::vector<SegmentCase> segments = {
      {{5, 3}, {0, 0}, {10, 0}, 3},
      {{-3, 4}, {0, 0}, {10, 0}, 5},
      {{13, 4}, {0, 0}, {10, 0}, 5},
      {{3, 4}, {0, 0}, {0, 0}, 5},
  };
  for (const SegmentCase& c : segments) {
    EXPECT_DOUBLE_EQ(oZUtility::distanceOfPointFromLineSegmentAB(c.p, c.a, c.b), c.expected);
  }
}

TEST(UtilityTest, AnglesAndQuadrants) {
  EXPECT_NEAR(oZUtility::angleOfVertexFromPointAndPoint({0, 0}, {1, 0}, {0, 1}), std::numbers::pi / 2, 1e-6);
  struct Case {
    Point p;
    int quadrant;
    float angle;
  };
  const float quarter = std::numbers::pi_v<float> / 4;
  // Around the centre (10, 10) the quadrants run from upper right (0) over upper left (1) and
  // lower left (2) to lower right (3). The angle is measured inside the quadrant, so the four
  // diagonal points share the same one. A point straight above counts as quadrant 0, with 0.00001
  // standing in for the horizontal distance of zero.
  const std::vector<Case> cases = {
      {{11, 9}, 0, quarter},
      {{9, 9}, 1, quarter},
      {{9, 11}, 2, quarter},
      {{11, 11}, 3, quarter},
      {{10, 5}, 0, std::atan(5 / 0.00001f)},
  };
  for (const Case& c : cases) {
    // Starts at a value that is no quadrant, so a missing write would show.
    int quadrant = -1;
    EXPECT_FLOAT_EQ(oZUtility::angleOfPointFromPointQuadrant(c.p, {10, 10}, quadrant), c.angle);
    EXPECT_EQ(quadrant, c.quadrant);
  }
  // Comparisons with NaN are false, so no quadrant is chosen and the output keeps its old value.
  // Callers must set it beforehand if NaN can occur.
  int untouched = 7;
  oZUtility::angleOfPointFromPointQuadrant({NAN, 0}, {0, 0}, untouched);
  EXPECT_EQ(untouched, 7);
}

TEST(UtilityTest, RotationIsClockwiseOnScreen) {
  // A positive quarter turn takes (1, 0) to (0, 1), which is clockwise because y grows downwards.
  expectNear(oZUtility::rotatePointWithMidPointWithAngle({1, 0}, {0, 0}, std::numbers::pi_v<float> / 2),
             {0, 1});
  expectNear(oZUtility::rotatePointWithMidPointWithAngle({12, 5}, {10, 5}, std::numbers::pi_v<float>), {8, 5},
             1e-4);
  expectNear(oZUtility::rotatePointWithMidPointWithAngle({3, 7}, {1, 1}, 0), {3, 7}, 1e-4);
}

TEST(UtilityTest, ScalingMovesAwayFromTheCentreInEveryQuadrant) {
  const Point centre{10, 10};
  // One point per quadrant, then two straight above and beside the centre, where one coordinate
  // difference is zero. At scale 0.5 the point (13, 6) moves to (11.5, 8).
  for (Point p : std::vector<Point>{{13, 6}, {7, 6}, {7, 14}, {13, 14}, {10, 4}, {16, 10}}) {
    for (float scale : {0.5f, 2.0f}) {
      expectNear(oZUtility::scalePointFromPointWithScale(p, centre, scale),
                 {centre.x + scale * (p.x - centre.x), centre.y + scale * (p.y - centre.y)}, 1e-3);
    }
  }
  const Point notANumber{NAN, 3};
  EXPECT_TRUE(std::isnan(oZUtility::scalePointFromPointWithScale(notANumber, centre, 2).x));
}

TEST(UtilityTest, NearnessToASegmentNeedsTheFootStrictlyInside) {
  struct Case {
    const char* label;
    Point p, a, b;
    float threshold;
    bool near;
    Point foot;
  };
  // The threshold itself still counts as near. The slanted segment is 50 long with its middle at
  // (15, 20); (-1, 32) is 16 and 12 away from there, which gives exactly 20, and moving it by 0.01
  // goes past the limit. The diagonal case is about 7.07 away, within 8. A foot exactly on an end
  // point does not count.
  const std::vector<Case> cases = {
      {"above the middle", {5, 1}, {0, 0}, {10, 0}, 2, true, {5, 0}},
      {"reversed segment", {5, 1}, {10, 0}, {0, 0}, 2, true, {5, 0}},
      {"too far", {5, 3}, {0, 0}, {10, 0}, 2, false, {}},
      {"foot at an end point", {0, 1}, {0, 0}, {10, 0}, 2, false, {}},
      {"beyond the end", {12, 1}, {0, 0}, {10, 0}, 2, false, {}},
      {"diagonal", {0, 10}, {0, 0}, {10, 10}, 8, true, {5, 5}},
      {"vertical", {1, 5}, {0, 0}, {0, 10}, 2, true, {0, 5}},
      {"vertical upwards", {-1, 5}, {0, 10}, {0, 0}, 2, true, {0, 5}},
      {"exactly at the threshold, slanted", {-1, 32}, {0, 0}, {30, 40}, 20, true, {15, 20}},
      {"exactly at the threshold, other side", {31, 8}, {0, 0}, {30, 40}, 20, true, {15, 20}},
      {"just past the threshold", {-1.01, 32}, {0, 0}, {30, 40}, 20, false, {}},
      {"a segment of no length", {0, 1}, {3, 3}, {3, 3}, 20, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A marker value: when the point is not near, the output must be left exactly as it was.
    Point foot{-99, -99};
    EXPECT_EQ(oZUtility::isPointNearLineP1AndP2ThresholdIntersectingPoint(c.p, c.a, c.b, c.threshold, &foot),
              c.near);
    if (c.near) {
      expectNear(foot, c.foot, 1e-4);
    } else {
      EXPECT_EQ(foot, (Point{-99, -99}));
    }
  }
}

TEST(UtilityTest, RasterisedLinesIncludeTheStartButNotTheEnd) {
  struct Case {
    Point a, b;
    std::vector<Point> expected;
  };
  // The walk moves by 1 along the axis with the larger difference and by a matching fraction along
  // the other, so (0, 0) to (3, 1) adds 1/3 to y each time. The end is left out, except that a
  // line of no length still gives its one point. A length of 2.5 gives steps at 0, 1 and 2.
  const std::vector<Case> cases = {
      {{0, 0}, {3, 1}, {{0, 0}, {1, 1 / 3.0}, {2, 2 / 3.0}}},
      {{0, 0}, {0, 0}, {{0, 0}}},
      {{0, 0}, {-1, -3}, {{0, 0}, {-1 / 3.0, -1}, {-2 / 3.0, -2}}},
      {{5, 5}, {5, 7.5}, {{5, 5}, {5, 6}, {5, 7}}},
  };
  for (const Case& c : cases) {
    const auto points = oZUtility::getLineFromPointToPoint(c.a, c.b);
    ASSERT_EQ(points.size(), c.expected.size());
    for (size_t i = 0; i < points.size(); ++i) expectNear(points[i], c.expected[i]);
  }
}

TEST(UtilityTest, RasterisedLinesEndForHugeOrInvalidCoordinates) {
  // Beyond 2^24 a float step of 1 no longer moves; the walk still ends.
  const auto huge = oZUtility::getLineFromPointToPoint({3e7, 0}, {3e7 + 4, 0});
  // The exact walk would have 4 points; the small margin allows for float rounding but not for a
  // loop that stays in place.
  EXPECT_LE(huge.size(), 6u);
  // An end that is infinite or NaN has no usable number of steps, so a single point is returned.
  EXPECT_EQ(oZUtility::getLineFromPointToPoint({0, 0}, {INFINITY, 0}).size(), 1u);
  EXPECT_EQ(oZUtility::getLineFromPointToPoint({0, 0}, {NAN, 3}).size(), 1u);
}

TEST(UtilityTest, ConvexityNeedsEachDiagonalToSeparateTheOtherCorners) {
  struct Case {
    const char* label;
    std::array<double, 8> corners;  // top-left, top-right, bottom-left, bottom-right
    bool convex;
  };
  // Corners go row by row, not around the outline, so a rectangle listed clockwise is read as a
  // crossed shape and fails. In the dart the diagonal from (0, 0) to (10, 10) has both (10, 0) and
  // (4, 1) on the same side. Points on one line are not separated by any diagonal, so they do not
  // count as convex.
  const std::vector<Case> cases = {
      {"rectangle", {0, 0, 10, 0, 0, 5, 10, 5}, true},
      {"clockwise order", {0, 0, 10, 0, 10, 5, 0, 5}, false},
      {"trapezoid", {2, 0, 8, 0, 0, 5, 10, 5}, true},
      {"dart", {0, 0, 10, 0, 4, 1, 10, 10}, false},
      {"collinear", {0, 0, 5, 0, 10, 0, 15, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto& k = c.corners;
    EXPECT_EQ(oZUtility::isPolygonConvexY1X2Y2X3Y3X4Y4(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]),
              c.convex);
  }
}

TEST(UtilityTest, ImageOrientationToExif) {
  // The mapping is not in numeric order, so each value is listed. Values outside 0 to 7 fall back
  // to 1, the upright orientation.
  const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 3}, {2, 8}, {3, 6}, {4, 2},
                                                  {5, 4}, {6, 5}, {7, 7}, {8, 1}, {-1, 1}};
  for (const auto& [orientation, exif] : cases) {
    EXPECT_EQ(oZUtility::CGImagePropertyOrientationForUIImageOrientation(orientation), exif) << orientation;
  }
}

TEST(UtilityTest, IdentifiersAndFonts) {
  const std::string first = oZUtility::getUUID();
  EXPECT_TRUE(plat::UUID::parse(first).has_value());
  // Parsing and printing again must give the same text, which pins the letter case as well as the
  // layout.
  EXPECT_EQ(first, plat::UUID::parse(first)->uuidString());  // upper case
  EXPECT_NE(first, oZUtility::getUUID());

  const auto& fonts = oZUtility::getCustomFonts();
  EXPECT_EQ(fonts.size(), 59u);
  EXPECT_EQ(fonts.front(), "Abibas");
  EXPECT_EQ(fonts[13], "Brush Lettering One");
  EXPECT_EQ(fonts.back(), "Unvoll");
  // A set drops duplicates, so equal sizes mean that no font name is listed twice.
  EXPECT_EQ(std::set<std::string>(fonts.begin(), fonts.end()).size(), fonts.size());
}

// An image whose alpha is 0 except at the given pixels.
oZImage maskWithVisible(int width, int height, const std::vector<std::pair<int, int>>& visible) {
  oZImage image(width, height);
  image.setAlpha(0);
  for (const auto& [x, y] : visible) image.setAlphaXY(200, x, y);
  return image;
}

TEST(UtilityTest, CropRectBoundsTheVisiblePixels) {
  struct Case {
    const char* label;
    int width, height;
    std::vector<std::pair<int, int>> visible;
    Rect expected;
  };
  // Positions are pixel indices divided by size minus one, so 101 pixels put index 50 at 0.5, and
  // a single visible pixel has a width of 0. An image one pixel wide or high would divide by zero;
  // there the crop takes the full extent, from 0 to 1, on that axis. With nothing visible the
  // whole image is kept.
  const std::vector<Case> cases = {
      {"fully transparent", 8, 6, {}, {0, 0, 1, 1}},
      {"one pixel on the top row", 101, 101, {{50, 0}}, {0.5, 0, 0, 0}},
      {"a box", 11, 21, {{2, 5}, {7, 15}}, {0.2, 0.25, 0.5, 0.5}},
      {"one column wide", 1, 11, {{0, 5}}, {0, 0.5, 1, 0}},
      {"one row high", 11, 1, {{3, 0}, {8, 0}}, {0.3, 0, 0.5, 1}},
      {"a single pixel", 1, 1, {{0, 0}}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Rect crop = oZUtility::getCropRectForMaskedImage(maskWithVisible(c.width, c.height, c.visible));
    EXPECT_NEAR(crop.x(), c.expected.x(), 1e-6);
    EXPECT_NEAR(crop.y(), c.expected.y(), 1e-6);
    EXPECT_NEAR(crop.width(), c.expected.width(), 1e-6);
    EXPECT_NEAR(crop.height(), c.expected.height(), 1e-6);
  }
  // An image without pixels must also give the whole rectangle.
  EXPECT_EQ(oZUtility::getCropRectForMaskedImage(oZImage()), Rect(0, 0, 1, 1));
}

TEST(UtilityTest, AlphaMeasurements) {
  oZImage transparent = maskWithVisible(4, 4, {});
  EXPECT_FALSE(oZUtility::imageHasOpaque(transparent));
  EXPECT_TRUE(oZUtility::imageHasMask(transparent));

  oZImage opaque(4, 4);
  opaque.setAlpha(255);
  EXPECT_TRUE(oZUtility::imageHasOpaque(opaque));
  EXPECT_FALSE(oZUtility::imageHasMask(opaque));

  // One pixel just below 255 is enough to make a mask.
  opaque.setAlphaXY(254, 3, 3);
  EXPECT_TRUE(oZUtility::imageHasMask(opaque));
  // "Opaque" here means not fully transparent: the visible pixel has an alpha of only 200.
  EXPECT_TRUE(oZUtility::imageHasOpaque(maskWithVisible(4, 4, {{3, 3}})));
  EXPECT_FALSE(oZUtility::imageHasOpaque(oZImage()));
}

TEST(UtilityTest, TintingReplacesTheHueOnly) {
  Image image(2, 1);
  image.setPixelAt(0, 0, {200, 50, 50, 255});  // red
  image.setPixelAt(1, 0, {90, 90, 90, 128});   // grey: no saturation to tint
  const auto tinted = oZUtility::tintImageWithColorRedGreenBlue(image, 0, 1, 0);
  ASSERT_NE(tinted, nullptr);
  ASSERT_EQ(tinted->width(), 2);
  const uint8_t* red = tinted->getPixelY(0, 0);
  // The tint is pure green, so the red pixel's highest value moves to the green channel while its
  // range of 50 to 200 stays. One unit is allowed for rounding between colour models. Alpha is not
  // converted and must match exactly.
  EXPECT_NEAR(red[0], 50, 1);
  EXPECT_NEAR(red[1], 200, 1);
  EXPECT_NEAR(red[2], 50, 1);
  EXPECT_EQ(red[3], 255);
  const uint8_t* grey = tinted->getPixelY(1, 0);
  EXPECT_NEAR(grey[0], 90, 1);
  EXPECT_NEAR(grey[1], 90, 1);
  EXPECT_EQ(grey[3], 128);
}

class TintedResourceTest : public CoreServicesTest {
 protected:
  void TearDown() override {
    // The resource folder is set for the whole process, so it is reset before the base class tears
    // down; later tests would otherwise look in this test's folder.
    plat::Bundle::setResourceDirectoryForTesting({});
    CoreServicesTest::TearDown();
  }
};

TEST_F(TintedResourceTest, ResourceShapeFilledWithTheColour) {
  Image shape(2, 1);
  // Both pixels have the same colour and differ only in alpha, so the result shows that the
  // resource gives the shape and the argument gives the colour.
  shape.setPixelAt(0, 0, {10, 20, 30, 255});
  shape.setPixelAt(1, 0, {10, 20, 30, 0});
  auto png = plat::imageio::ImageDestination::create(plat::imageio::kTypePng);
  ASSERT_TRUE(png.has_value());
  png->addImage(shape);
  ASSERT_TRUE(png->finalizeToFile(folder / "shape.png"));
  plat::Bundle::setResourceDirectoryForTesting(folder.path());

  const Image tinted = oZUtility::imageNamedImageWithColor("shape", {1, 0, 0, 0.5});
  ASSERT_EQ(tinted.pixelWidth(), 2);
  // The shape's alpha is scaled by the colour's: 255 * 0.5 = 127.5, stored as 128.
  EXPECT_EQ(tinted.pixelAt(0, 0), (plat::graphics::Rgba8{255, 0, 0, 128}));
  EXPECT_EQ(tinted.pixelAt(1, 0).a, 0);
  EXPECT_TRUE(oZUtility::imageNamedImageWithColor("no such image", {1, 0, 0, 1}).isEmpty());
}

TEST(UtilityTest, ImageWithColorIsOnePixel) {
  const Image image = oZUtility::imageWithColor(Color::fromBytes(1, 2, 3, 4));
  ASSERT_EQ(image.pixelWidth(), 1);
  ASSERT_EQ(image.pixelHeight(), 1);
  EXPECT_EQ(image.pixelAt(0, 0), (plat::graphics::Rgba8{1, 2, 3, 4}));
}

}  // namespace

namespace {

int countPixels(const Image& image, const std::function<bool(plat::graphics::Rgba8)>& accept) {
  int count = 0;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) count += accept(image.pixelAt(x, y)) ? 1 : 0;
  }
  return count;
}

TEST(UtilityTextImageTest, LongerSideIsExactlyMaxDim) {
  struct Case {
    const char* label;
    std::string text;
    std::string font;
    int maxDim;
  };
  // The cases cover a font that cannot be found, a line far too wide for the limit, and a picture
  // whose height is the longer side. Each must still reach the limit exactly.
  const std::vector<Case> cases = {
      {"a word", "Hello", "", 200},
      {"a missing font", "Hello", "NoSuchFont-Regular", 120},
      {"a text that fits at no size above 1", std::string(400, 'W'), "", 60},
      {"one tall letter", "l", "", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    oZAddTextData description;
    description.text = c.text;
    description.fontName = c.font;
    description.textColor = {1, 0, 0, 1};
    const Image image = oZUtility::createImageFromTextWithMaxDim(description, c.maxDim);
    ASSERT_FALSE(image.isEmpty());
    EXPECT_EQ(std::max(image.pixelWidth(), image.pixelHeight()), c.maxDim);
    // Red without any green can only come from the text colour, so this proves that letters were
    // drawn and the image is not blank.
    EXPECT_GT(countPixels(image, [](plat::graphics::Rgba8 p) { return p.a > 0 && p.r > 0 && p.g == 0; }), 0);
  }
}

TEST(UtilityTextImageTest, LabelTakesTheBackgroundAndUsesMostOfItsWidth) {
  oZAddTextData description;
  description.text = "Sample";
  description.textColor = Color::white();
  description.backgroundColor = Color{0, 0, 1, 1};
  const Image image = oZUtility::createImageFromTextWithMaxDim(description, 240);
  ASSERT_EQ(image.pixelWidth(), 240);
  EXPECT_EQ(image.pixelAt(0, 0), (plat::graphics::Rgba8{0, 0, 255, 255}));
  // These starting values make an image without bright pixels fail: right - left would then be -1
  // - 240. The background has no red, so red above 128 marks the white letters.
  int left = image.pixelWidth(), right = -1;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (image.pixelAt(x, y).r > 128) left = std::min(left, x), right = std::max(right, x);
    }
  }
  // The largest size below the limit leaves little of the width unused.
  EXPECT_GT(right - left, 200);
}

// Letter spacing widens a line and line spacing heightens a block of
// lines; 0.5 and 0.1 add none, and one line has no gap.
TEST(UtilityTextImageTest, MultilineSpacingWidensAndHeightens) {
  // The longer side is 300 whatever the spacing, so a change in spacing shows only in the ratio of
  // width to height.
  const auto aspect = [](const std::string& text, float spaceX, float spaceY) {
    oZAddTextData description;
    description.text = text;
    description.textColor = Color::white();
    description.spaceX = spaceX;
    description.spaceY = spaceY;
    const Image image = oZUtility::createImageFromMultilineTextWithMaxDim(description, 300);
    EXPECT_EQ(std::max(image.pixelWidth(), image.pixelHeight()), 300);
    return double(image.pixelWidth()) / std::max(image.pixelHeight(), 1);
  };
  // The factors demand a change of at least a tenth, so rounding to whole pixels cannot pass for
  // an effect of the spacing.
  EXPECT_GT(aspect("Spacing", 1.0f, 0.1f), aspect("Spacing", 0.5f, 0.1f) * 1.1);
  EXPECT_LT(aspect("Two\nlines", 0.5f, 0.9f), aspect("Two\nlines", 0.5f, 0.1f) * 0.9);
  EXPECT_DOUBLE_EQ(aspect("One line", 0.5f, 0.9f), aspect("One line", 0.5f, 0.1f));
}

TEST(UtilityTextImageTest, NothingToDraw) {
  oZAddTextData description;
  // An empty text and a limit of zero both give an empty image; the second check needs a text, or
  // it would pass for the first reason.
  EXPECT_TRUE(oZUtility::createImageFromTextWithMaxDim(description, 100).isEmpty());
  description.text = "x";
  EXPECT_TRUE(oZUtility::createImageFromTextWithMaxDim(description, 0).isEmpty());
}

}  // namespace
