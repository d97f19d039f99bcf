/*
 * Compares path geometry through bounding boxes and end points, and checks how text is cut into
 * lines. Curves, arcs and appended subpaths are built on a Path and measured by expectRectNear
 * within a tolerance, since their extremes are floating-point results.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "platform/graphics/Path.h"
#include "platform/graphics/TextLines.h"

using namespace plat;
using namespace plat::graphics;

namespace {

void expectRectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
  EXPECT_NEAR(actual.width(), expected.width(), tolerance);
  EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

}  // namespace

TEST(Path, BoundingBoxFollowsTheCurvesNotTheirControlPoints) {
  expectRectNear(Path::ellipseInRect({10, 20, 30, 40}).boundingBox(), {10, 20, 30, 40});
  expectRectNear(Path::roundedRect({0, 0, 50, 20}, 8).boundingBox(), {0, 0, 50, 20});
  Path bump;
  bump.moveTo({0, 0});
  bump.curveTo({0, -40}, {40, -40}, {40, 0});  // peaks at three quarters of the control height
  expectRectNear(bump.boundingBox(), {0, -30, 40, 30});
  Path quad;
  quad.moveTo({0, 0});
  // At its middle a quadratic curve reaches half the control point's height: 20 / 2 = 10.
  quad.quadCurveTo({10, 20}, {20, 0});
  expectRectNear(quad.boundingBox(), {0, 0, 20, 10});
  EXPECT_EQ(Path().boundingBox(), Rect());
}

TEST(Path, ArcDirectionFollowsTheClockwiseFlag) {
  // From angle 0 to pi/2 round (0, 0): clockwise (on a y-down surface) is
  // the short way through +x+y, counter-clockwise the long way through -x.
  struct Case {
    bool clockwise;
    Rect bounds;
  } cases[] = {{true, {0, 0, 10, 10}}, {false, {-10, -10, 20, 20}}};
  for (const Case& c : cases) {
    Path arc;
    arc.addArc({0, 0}, 10, 0, std::numbers::pi / 2, c.clockwise);
    expectRectNear(arc.boundingBox(), c.bounds, 1e-6);
    const Point end = *arc.currentPoint();
    EXPECT_NEAR(end.x, 0, 1e-9);
    EXPECT_NEAR(end.y, 10, 1e-9);
  }
  Path circle;
  // A full turn ends where it starts and must not shrink to an empty arc.
  circle.addArc({5, 5}, 5, 0, 2 * std::numbers::pi, true);
  expectRectNear(circle.boundingBox(), {0, 0, 10, 10}, 1e-6);
}

TEST(Path, AppendMapsSubpathsAndLinesStartSubpaths) {
  Path square = Path::rect({0, 0, 1, 1});
  Path path;
  path.lineTo({5, 5});  // no current point: starts a subpath
  EXPECT_EQ(path.elements().front().type, Path::ElementType::MoveTo);
  // Scaling comes first, then the shift: the unit square becomes x 20 to 30, y 0 to 10. The other
  // way round it would start at x = 200. Together with the point (5, 5) the box spans x 5 to 30.
  path.append(square, AffineTransform::scaling(10, 10).concatenating(AffineTransform::translation(20, 0)));
  expectRectNear(path.boundingBox(), {5, 0, 25, 10});
  EXPECT_EQ(path.elements().back().type, Path::ElementType::CloseSubpath);
  // Closing moves the current point back to the subpath's start, (0, 0) mapped to (20, 0).
  EXPECT_EQ(*path.currentPoint(), (Point{20, 0}));
}

TEST(TextLines, EveryKindOfLineBreakEndsALine) {
  // A break ends a line rather than separating two, so "a\r\n" is one line and "\n" is one empty
  // line. The ellipsis in the last case shares its first two bytes with U+2028, so a break must be
  // matched by its full sequence.
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n", {"a"}},
      {"a\xc2\x85"
       "b",
       {"a", "b"}},
      {"a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c",
       {"a", "b", "c"}},
      {"\n", {""}},
      {"caf\xc3\xa9\n\xe2\x80\xa6", {"caf\xc3\xa9", "\xe2\x80\xa6"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}
