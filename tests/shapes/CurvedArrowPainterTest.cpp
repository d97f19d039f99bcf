// The curved arrow: the circle through three points, the direction of its
// arc, the in-between test in whole degrees, the head, a handle on an end,
// and the stored hit test.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gpu/KPDataUIInterface.h"
#include "shapes/KPShapeCurvedArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/ShapeTestCanvas.h"
#include "support/EditorStateTest.h"

using plat::Point;
using shapetest::Canvas;

namespace {

KPShapeData curvedArrow(Point from, Point to, Point handle, double width = 4) {
  KPShapeData shape;
  shape.setShapeToolID(KPShapeCurvedArrowPainter::kToolID);
  shape.setPoint1(from);
  shape.setPoint2(to);
  shape.setCenter(handle);
  shape.setStrokeWidth(width);
  shape.setStrokeColor({0, 0, 1, 1});
  shape.setOpacity(1);
  shape.setScale(1);
  shape.setZoom(1);
  return shape;
}

}  // namespace

TEST(CurvedArrowPainterTest, TheCircleThroughThreePointsAndTheWayItsArcRuns) {
  // Start on the left, end on the right of the circle of radius 50 about
  // (100, 100); the handle on top or at the bottom picks the way round.
  const struct {
    Point handle;
    bool clockwise;
  } cases[] = {{{100, 50}, true}, {{100, 150}, false}};
  for (const auto& test : cases) {
    const auto arc =
        KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({50, 100}, {150, 100}, test.handle);
    ASSERT_TRUE(arc);
    EXPECT_NEAR(arc->center.x, 100, 1e-4);
    EXPECT_NEAR(arc->center.y, 100, 1e-4);
    EXPECT_NEAR(arc->radius, 50, 1e-4);
    EXPECT_NEAR(std::abs(arc->startAngle), std::numbers::pi, 1e-6);
    EXPECT_NEAR(arc->endAngle, 0, 1e-6);
    EXPECT_EQ(arc->isClockwise, test.clockwise) << test.handle.y;
  }
  // On one line, or the handle on an end: no circle, a straight arrow.
  EXPECT_FALSE(KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({0, 0}, {100, 100}, {40, 40}));
  EXPECT_FALSE(KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({0, 0}, {100, 100}, {50, 50.0001}));
  EXPECT_FALSE(KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({0, 0}, {100, 0}, {0, 0}));
  EXPECT_FALSE(KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({0, 0}, {100, 0}, {100, 0}));
  EXPECT_FALSE(KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({0, 0}, {100, 0}, {1e-9, 1e-8}))
      << "on an end but for rounding";
  EXPECT_TRUE(KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({0, 0}, {100, 100}, {40, 45}));
}

TEST(CurvedArrowPainterTest, InBetweenIsTheShorterSpanInWholeDegrees) {
  KPArc arc;
  arc.center = {0, 0};
  arc.radius = 10;
  arc.startAngle = 0;                            // 360 once normalised
  arc.endAngle = 90.7 * std::numbers::pi / 180;  // truncated to 90
  const struct {
    double degrees;
    bool between;
  } cases[] = {{45, true},   {0.5, true},  {90.5, false}, {89.9, true},
               {180, false}, {-45, false}, {300, false}};
  for (const auto& test : cases) {
    const double a = test.degrees * std::numbers::pi / 180;
    EXPECT_EQ(KPShapeCurvedArrowPainter::isPointInBetweenPointsA({std::cos(a), std::sin(a)}, arc),
              test.between)
        << test.degrees;
  }
  // A span over 180 degrees is read the other way: the points outside it.
  arc.endAngle = -100 * std::numbers::pi / 180;  // 260: span 260
  EXPECT_FALSE(KPShapeCurvedArrowPainter::isPointInBetweenPointsA({std::cos(-2.5), std::sin(-2.5)}, arc));
  EXPECT_TRUE(KPShapeCurvedArrowPainter::isPointInBetweenPointsA({0, -1}, arc));
}

TEST(CurvedArrowPainterTest, TheHeadIsFortyPixelsForWidth32AndTheArcRunsThroughTheHandle) {
  // A half circle over the top from (100, 200) to (300, 200) about (200, 200).
  Canvas canvas(400, 300);
  canvas.draw(curvedArrow({0.25, 2.0 / 3}, {0.75, 2.0 / 3}, {0.5, 1.0 / 3}, 32));
  EXPECT_GT(canvas.alpha(200, 100), 200) << "through the handle";
  EXPECT_EQ(canvas.alpha(200, 300 - 1), 0) << "not the other way round";
  // At the end the arc travels straight down; the wings lie 40 pixels back
  // along it, turned by 30 degrees either side.
  const double back = 40 * std::cos(std::numbers::pi / 6);
  const double side = 40 * std::sin(std::numbers::pi / 6);
  EXPECT_GT(canvas.alpha(300 - side, 200 - back), 200);
  EXPECT_GT(canvas.alpha(300 + side, 200 - back), 200);
  EXPECT_EQ(canvas.alpha(300 + side + 25, 200 - back - 30), 0) << "no longer head";
  canvas.save("curved_arrow_committed");
}

TEST(CurvedArrowPainterTest, AHandleOnAnEndDrawsAStraightArrow) {
  for (const Point handle : {Point{0.1, 0.5}, Point{0.9, 0.5}}) {
    Canvas canvas(200, 100);
    canvas.draw(curvedArrow({0.1, 0.5}, {0.9, 0.5}, handle));
    EXPECT_GT(canvas.alpha(100, 50), 200) << "the straight shaft";
    EXPECT_EQ(canvas.alpha(100, 20), 0);
    EXPECT_EQ(canvas.alpha(100, 80), 0);
    EXPECT_GT(canvas.alphaNear(180 - 20 * std::cos(0.5236), 50 - 20 * std::sin(0.5236)), 100) << "the head";
  }
}

class CurvedArrowHitTest : public EditorStateTest {};

TEST_F(CurvedArrowHitTest, AStoredArrowIsHitOnItsDrawnArcOnlyAndStraightOnesWithinTwentyTimesTheScale) {
  auto context = plat::graphics::BitmapContext::create(1000, 1000);
  KPDataUIInterface::getDataUIInterface()->setZoomInfo({.zoomScale = 1, .contentOffset = {}});
  // Handle below the chord: the arc runs the long way, under and round.
  const KPShapeData longWay = curvedArrow({0.4, 0.5}, {0.6, 0.5}, {0.5, 0.8});
  const auto arc =
      KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center({400, 500}, {600, 500}, {500, 800});
  ASSERT_TRUE(arc);
  const auto onCircle = [&](double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return Point{(arc->center.x + arc->radius * std::cos(a)) / 1000,
                 (arc->center.y + arc->radius * std::sin(a)) / 1000};
  };
  const double up = std::atan2(-1, 0) * 180 / std::numbers::pi;
  EXPECT_TRUE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(onCircle(90), longWay, *context));
  EXPECT_TRUE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(onCircle(0), longWay, *context));
  EXPECT_FALSE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(onCircle(up), longWay, *context))
      << "the short part is not drawn";
  EXPECT_FALSE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext({0.5, 0.5}, longWay, *context));
  // Straight: 20 pixels at scale 1 and zoom 1.
  const KPShapeData straight = curvedArrow({0.1, 0.5}, {0.9, 0.5}, {0.5, 0.5});
  EXPECT_TRUE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext({0.5, 0.519}, straight, *context));
  EXPECT_FALSE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext({0.5, 0.521}, straight, *context));
  EXPECT_FALSE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext({0.05, 0.5}, straight, *context));
}
