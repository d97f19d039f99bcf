// The box painters' committed drawing and stored hit tests: ellipses and
// rectangles, filled and not, and the stock figures mapped onto their box.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "gpu/KPDataUIInterface.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeRectPainter.h"
#include "shapes/KPShapeVectorPainter.h"
#include "shapes/ShapeTestCanvas.h"
#include "support/EditorStateTest.h"

using plat::Point;
using shapetest::Canvas;

namespace {

KPShapeData box(int32_t toolID, Point center, plat::Size size, bool fill = false, double width = 4) {
  KPShapeData shape;
  shape.setShapeToolID(toolID);
  shape.setVectorID(toolID - KPShapeData::kFirstFigureToolID);
  shape.setCenter(center);
  shape.setSize(size);
  shape.setStrokeWidth(width);
  shape.setStrokeColor({0, 0.5, 0, 1});
  shape.setOpacity(1);
  shape.setScale(1);
  shape.setZoom(1);
  shape.setFill(fill);
  return shape;
}

}  // namespace

TEST(BoxPainterTest, EllipsesAndRectanglesAreStrokedOrFilledInTheirTurnedBox) {
  // 200 × 200: a box of 100 × 60 about the centre.
  const struct {
    int32_t toolID;
    bool fill;
    Point inside;  // covered only when filled
    Point corner;  // covered by a rectangle's outline, not an ellipse's
    Point edge;    // on the outline of both
  } cases[] = {{4, false, {100, 100}, {50, 70}, {150, 100}},
               {4, true, {100, 100}, {52, 72}, {148, 100}},
               {6, false, {100, 100}, {50, 70}, {150, 100}},
               {6, true, {100, 100}, {52, 72}, {148, 100}}};
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.toolID) + (test.fill ? " filled" : ""));
    Canvas canvas(200, 200);
    canvas.draw(box(test.toolID, {0.5, 0.5}, {0.5, 0.3}, test.fill));
    EXPECT_EQ(canvas.alpha(test.inside.x, test.inside.y) > 200, test.fill);
    EXPECT_EQ(canvas.alphaNear(test.corner.x, test.corner.y) > 100, test.toolID == 6);
    EXPECT_GT(canvas.alphaNear(test.edge.x, test.edge.y), 100);
  }
  // A quarter turn stands the box on end; signed extents draw the same box.
  Canvas turned(200, 200), flipped(200, 200), plain(200, 200);
  KPShapeData rectangle = box(6, {0.5, 0.5}, {0.5, 0.3});
  rectangle.setAngle(std::numbers::pi / 2);
  turned.draw(rectangle);
  EXPECT_GT(turned.alphaNear(100, 150), 100);
  EXPECT_EQ(turned.alphaNear(150, 100), 0);
  plain.draw(box(5, {0.5, 0.5}, {0.5, 0.5}));
  flipped.draw(box(5, {0.5, 0.5}, {-0.5, -0.5}));
  EXPECT_TRUE(plain.sameAs(flipped));
  // A shadow of opacity 0.0001 draws nothing more.
  Canvas shadowless(200, 200), faint(200, 200);
  KPShapeData shaded = box(3, {0.5, 0.5}, {0.4, 0.4});
  shadowless.draw(shaded);
  shaded.setShadowColor({0, 0, 0, 1});
  shaded.setShadowOpacity(0.0001);
  shaded.setShadowOffset({1, 1});
  faint.draw(shaded);
  EXPECT_TRUE(shadowless.sameAs(faint));
}

class BoxHitTest : public EditorStateTest {};

TEST_F(BoxHitTest, StoredBoxesAreHitByTheirKindsRule) {
  // 1000 × 1000 at zoom 1: tolerance t = max(40, scale × width / 2) = 40.
  auto context = plat::graphics::BitmapContext::create(1000, 1000);
  KPDataUIInterface::getDataUIInterface()->setZoomInfo({.zoomScale = 1, .contentOffset = {}});
  const struct {
    int32_t toolID;
    bool fill;
    plat::Size size;
    Point point;
    bool hit;
  } cases[] = {
      // Filled rectangle: inside the box inset by t.
      {6, true, {0.4, 0.2}, {0.5, 0.5}, true},
      {6, true, {0.4, 0.2}, {0.69, 0.5}, false},
      {6, true, {0.4, 0.2}, {0.65, 0.5}, true},
      {6, true, {0.06, 0.06}, {0.5, 0.5}, false},  // narrower than 2t: never
      // Unfilled rectangle: within t of a side.
      {6, false, {0.4, 0.2}, {0.5, 0.5}, false},
      {6, false, {0.4, 0.2}, {0.73, 0.5}, true},
      {6, false, {0.4, 0.2}, {0.75, 0.5}, false},
      // Filled ellipse: inside it.
      {4, true, {0.4, 0.2}, {0.69, 0.5}, true},
      {4, true, {0.4, 0.2}, {0.69, 0.59}, false},
      // Unfilled ellipse: a band of 2t along the outline.
      {4, false, {0.4, 0.2}, {0.5, 0.5}, false},
      {4, false, {0.4, 0.2}, {0.72, 0.5}, true},
      {4, false, {0.4, 0.2}, {0.5, 0.63}, true},
      {4, false, {0.4, 0.2}, {0.5, 0.65}, false},
      // An ellipse thinner than the band has no inner edge: its middle is on it.
      {4, false, {0.4, 0.06}, {0.5, 0.5}, true},
      {4, false, {0.06, 0.4}, {0.5, 0.5}, true},
      {4, false, {0.04, 0.04}, {0.5, 0.5}, true},
      {4, false, {0.04, 0.04}, {0.6, 0.5}, false},
  };
  for (const auto& test : cases) {
    const KPShapeData shape = box(test.toolID, {0.5, 0.5}, test.size, test.fill);
    EXPECT_EQ(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(test.point, shape, *context),
              test.hit)
        << test.toolID << (test.fill ? " filled " : " ") << test.size.width << " × " << test.size.height
        << " at " << test.point.x << ", " << test.point.y;
  }
}

TEST_F(BoxHitTest, AFigureIsHitAnywhereInItsTurnedBoxLeftAndTopEdgesIn) {
  // 128 × 128: a box of 64 × 32 pixels about the centre, x 32..96, y 48..80.
  auto context = plat::graphics::BitmapContext::create(128, 128);
  KPShapeData heart = box(26, {0.5, 0.5}, {0.5, 0.25});
  const struct {
    Point point;
    bool hit;
  } cases[] = {{{0.26, 0.38}, true},   // inside the box, outside the heart
               {{0.25, 0.375}, true},  // the top-left corner
               {{0.75, 0.5}, false},   // the right edge
               {{0.5, 0.625}, false},  // the bottom edge
               {{0.5, 0.35}, false}};
  for (const auto& test : cases)
    EXPECT_EQ(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(test.point, heart, *context),
              test.hit)
        << test.point.x << ", " << test.point.y;
  heart.setAngle(std::numbers::pi / 2);
  EXPECT_TRUE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext({0.5, 0.74}, heart, *context));
  EXPECT_FALSE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext({0.74, 0.5}, heart, *context));
}

TEST(BoxPainterTest, AFilledFigureShowsItsFillOnlyAndTheStrokeIsScaledByTheLargerSide) {
  // The heart (figure 20) in a box of 200 × 100 on 400 × 400.
  Canvas filled(400, 400);
  filled.draw(box(26, {0.5, 0.5}, {0.5, 0.25}, true, 6));
  EXPECT_GT(filled.alpha(200, 200), 200) << "the fill";
  // Its outline's outer edge would lie beyond the fill by half the width.
  const double bottom = 150 + 88.5;  // the heart's tip: y 88.5 of the design box
  EXPECT_EQ(filled.alpha(200, bottom + 2), 0) << "no visible stroke";
  Canvas stroked(400, 400);
  stroked.draw(box(26, {0.5, 0.5}, {0.5, 0.25}, false, 6));
  EXPECT_EQ(stroked.alpha(200, 200), 0);
  // width 6 / max(2, 1) = 3 design units: 6 pixels across, 3 down.
  const auto tip = stroked.inkBounds(128);
  EXPECT_NEAR(tip[3], bottom + 1.5 + 1, 1.5) << "the tip's stroke reaches half of 3 pixels below it";
  const auto sides = stroked.inkBounds(128);
  EXPECT_NEAR(sides[0], 100 + 6.92 * 2 - 3, 1.5) << "the left side's stroke is 6 pixels wide";
}

TEST(BoxPainterTest, AFigureBoxWithoutExtentDrawsNothing) {
  for (const plat::Size size : {plat::Size{0, 0}, plat::Size{0, 0.5}, plat::Size{0.5, 0}}) {
    Canvas canvas(100, 100);
    canvas.draw(box(26, {0.5, 0.5}, size, false));
    EXPECT_TRUE(canvas.blank()) << size.width << " × " << size.height;
  }
}

TEST(BoxPainterTest, TheParameterDictionaryGivesTheSameBoxTest) {
  auto context = plat::graphics::BitmapContext::create(128, 128);
  const plat::Value params = plat::Value::dictionary(
      {{"centerX", 0.5}, {"centerY", 0.5}, {"sizeX", 0.5}, {"sizeY", 0.25}, {"angle", 0.0}});
  EXPECT_TRUE(KPShapeVectorPainter::isPointOnShapeWithParamsOfContext({0.25, 0.375}, params, *context));
  EXPECT_FALSE(KPShapeVectorPainter::isPointOnShapeWithParamsOfContext({0.75, 0.5}, params, *context));
  EXPECT_FALSE(KPShapeVectorPainter::isPointOnShapeWithParamsOfContext({0.5, 0.3}, params, *context));
  EXPECT_FALSE(KPShapeVectorPainter::isPointOnShapeWithParamsOfContext({0.5, 0.5},
                                                                       plat::Value::dictionary({}), *context))
      << "no box";
}
