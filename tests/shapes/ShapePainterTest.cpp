// The painters' drawing of committed records into bitmaps: the factory
// table, the line and the arrow with its head, the shadow rule, and the hit
// test of a segment.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/BitmapContext.h"
#include "shapes/KPShapeArrowPainter.h"
#include "shapes/KPShapeCurvedArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeLinePainter.h"
#include "shapes/KPShapePainter.h"
#include "shapes/KPShapeRectPainter.h"
#include "shapes/KPShapeVectorPainter.h"
#include "shapes/ShapeTestCanvas.h"
#include "support/EditorStateTest.h"

using plat::Point;

namespace {

using shapetest::Canvas;
using shapetest::PixelBytes;

// The record has no shadow set here. Its original zoom of 0 leaves an arrow head at full length:
// the head test expects 20 pixels with it, and 10 after setting 2.
KPShapeData segment(int32_t toolID, Point from, Point to, double width = 4) {
  KPShapeData shape;
  shape.setShapeToolID(toolID);
  shape.setPoint1(from);
  shape.setPoint2(to);
  shape.setStrokeWidth(width);
  shape.setStrokeColor({1, 0, 0, 1});
  shape.setScale(1);
  shape.setZoom(1);
  shape.setOriginalZoom(0);
  return shape;
}

}  // namespace

TEST(ShapePainterTest, TheFactoryMakesThePainterOfEachToolID) {
  EXPECT_TRUE(std::dynamic_pointer_cast<KPShapeLinePainter>(KPShapePainter::toolForToolID(0)));
  // The cast to a line painter would also succeed for any class derived from it, so the plain line
  // is checked not to be an arrow as well.
  EXPECT_FALSE(std::dynamic_pointer_cast<KPShapeArrowPainter>(KPShapePainter::toolForToolID(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KPShapeArrowPainter>(KPShapePainter::toolForToolID(1)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KPShapeCurvedArrowPainter>(KPShapePainter::toolForToolID(2)));
  // Box shapes: ID = 3 + 2 × type + (symmetry ? 0 : 1).
  const struct {
    int32_t toolID;
    int type;
    bool symmetry;
  } boxes[] = {{3, 0, true}, {4, 0, false}, {5, 1, true}, {6, 1, false}};
  // Tool 6, for example, is 3 + 2 × 1 + 1: type 1 without symmetry. The last check goes the other
  // way, from the painter's type and symmetry back to the ID in its record.
  for (const auto& box : boxes) {
    const auto painter =
        std::dynamic_pointer_cast<KPShapeRectPainter>(KPShapePainter::toolForToolID(box.toolID));
    ASSERT_TRUE(painter) << box.toolID;
    EXPECT_EQ(painter->type(), box.type) << box.toolID;
    EXPECT_EQ(painter->symmetry(), box.symmetry) << box.toolID;
    EXPECT_EQ(painter->getCurrentShapeData()->shapeToolID(), box.toolID) << "and back";
  }
  const struct {
    int32_t toolID;
    int32_t vectorType;
    bool figure;
  } figures[] = {{7, 0, true}, {60, 53, true}, {61, 54, false}, {-1, -8, false}};
  // The vector type is the tool ID less 7, so 60 gives 53 and -1 gives -8. IDs outside the figures
  // still get a vector painter, never null, but one whose inner painter is empty.
  for (const auto& [toolID, vectorType, figure] : figures) {
    const auto painter =
        std::dynamic_pointer_cast<KPShapeVectorPainter>(KPShapePainter::toolForToolID(toolID));
    ASSERT_TRUE(painter) << toolID;
    EXPECT_EQ(painter->vectorType(), vectorType) << toolID;
    EXPECT_EQ(bool(painter->vectorPainter()), figure) << toolID;
  }
  // Figures of no painter draw nothing.
  for (int32_t toolID : {61, -1}) {
    Canvas canvas(40, 40);
    KPShapeData shape = segment(toolID, {0.1, 0.1}, {0.9, 0.9});
    // A real size and centre rule out an empty box as the reason why nothing is drawn.
    shape.setSize({0.5, 0.5});
    shape.setCenter({0.5, 0.5});
    canvas.draw(shape);
    EXPECT_TRUE(canvas.blank()) << toolID;
  }
}

TEST(ShapePainterTest, ALineIsDrawnAtItsWidthTimesItsScaleInItsColourAtItsOpacity) {
  Canvas canvas(200, 100);
  KPShapeData line = segment(0, {0.1, 0.5}, {0.9, 0.5});
  line.setScale(2);  // 8 pixels wide
  line.setOpacity(0.5);
  canvas.draw(line);
  // Half opacity is 0.5 × 255, about 128, and premultiplied full red has the same value as the
  // alpha.
  const PixelBytes middle = canvas.at(100, 50);
  EXPECT_NEAR(middle[3], 128, 2) << "alpha is the opacity";
  EXPECT_NEAR(middle[0], 128, 2) << "premultiplied red";
  EXPECT_EQ(middle[1], 0);
  // Eight pixels about row 50 cover rows 46 to 54, so row 47 is inside and row 40 outside. The
  // line starts at column 20, and its cap of radius 4 reaches column 17 but not column 10.
  EXPECT_GT(canvas.at(100, 47)[3], 100) << "within the width";
  EXPECT_EQ(canvas.at(100, 40)[3], 0) << "beyond the width";
  EXPECT_GT(canvas.at(17, 50)[3], 100) << "round cap beyond the end";
  EXPECT_EQ(canvas.at(10, 40)[3], 0);
}

TEST(ShapePainterTest, TheArrowHeadIsTwoStrokesAtThirtyDegreesAtTheEndPointWhicheverWayItPoints) {
  struct Case {
    Point from;
    Point to;
    Point wingA;  // the middle of each stroke of the head, in pixels
    Point wingB;
    Point clear;  // a point the head does not reach
  };
  // 200 × 100 pixels, width 1, scale 1, zoom 1: a head 20 pixels long.
  const double c = 10 * std::cos(std::numbers::pi / 6);  // 8.66
  // The middle of a 20-pixel stroke lies 10 pixels from the tip, which is 10 × cos 30° = 8.66 back
  // along the shaft and 10 × sin 30° = 5 to the side. With the tip at (180, 50) that is about
  // (171.3, 45) and (171.3, 55). The clear points are 12 pixels to the side, past the 10 that a
  // stroke's far end reaches.
  const Case cases[] = {
      {{0.1, 0.5}, {0.9, 0.5}, {180 - c, 45}, {180 - c, 55}, {180 - c, 38}},  // left to right
      {{0.9, 0.5}, {0.1, 0.5}, {20 + c, 45}, {20 + c, 55}, {20 + c, 38}},     // right to left
      {{0.5, 0.1}, {0.5, 0.9}, {95, 90 - c}, {105, 90 - c}, {112, 90 - c}},   // downwards
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.to.x << ", " << test.to.y);
    Canvas canvas(200, 100);
    KPShapeData arrow = segment(1, test.from, test.to, 1);
    arrow.setStrokeWidth(1);
    canvas.draw(arrow);
    EXPECT_GT(canvas.alphaNear(test.wingA.x, test.wingA.y), 100);
    EXPECT_GT(canvas.alphaNear(test.wingB.x, test.wingB.y), 100);
    EXPECT_EQ(canvas.at(test.clear.x, test.clear.y)[3], 0);
  }
  // The stored zoom shortens the head on a bitmap: zoom 2 gives 10 pixels.
  Canvas zoomed(200, 100);
  KPShapeData arrow = segment(1, {0.1, 0.5}, {0.9, 0.5}, 1);
  arrow.setOriginalZoom(2);
  zoomed.draw(arrow);
  EXPECT_GT(zoomed.alphaNear(180 - c / 2, 47.5), 100);
  // This point is 15 pixels from the tip along the same direction, on a 20-pixel head but past the
  // end of a 10-pixel one.
  EXPECT_EQ(zoomed.at(180 - 1.5 * c, 42.5)[3], 0) << "where a 20-pixel head would reach";
}

TEST(ShapePainterTest, TheHeadGrowsWithTheFifthRootOfTheWidth) {
  EXPECT_DOUBLE_EQ(KPShapeArrowPainter::headLength(1, 1), 20);
  // 32 is 2 to the fifth power, so its fifth root doubles the 20 pixels of width 1.
  EXPECT_DOUBLE_EQ(KPShapeArrowPainter::headLength(1, 32), 40);
  const auto sample = KPShapeArrowPainter::getDefaultParamsToolID(1);
  EXPECT_NEAR(KPShapeArrowPainter::headLength(sample->scale(), sample->strokeWidth()), 7.47, 0.005);
  EXPECT_EQ(sample->point1(), (Point{0.9, 0.9}));
  EXPECT_EQ(KPShapeLinePainter::getDefaultParamsToolID(0)->scale(), 1.0);
}

TEST(ShapePainterTest, AnArrowWhoseEndsCoincideDrawsItsShaftAlone) {
  Canvas canvas(100, 100);
  canvas.draw(segment(1, {0.5, 0.5}, {0.5, 0.5}, 6));
  // Ends that coincide give the head no direction to point in. The round caps leave a dot of
  // radius 3, and the four points below are 20 pixels away from it.
  EXPECT_GT(canvas.at(50, 50)[3], 100) << "the round dot of the shaft";
  for (Point away : {Point{30, 50}, Point{70, 50}, Point{50, 30}, Point{50, 70}})
    EXPECT_EQ(canvas.at(away.x, away.y)[3], 0) << away.x << ", " << away.y;
}

TEST(ShapePainterTest, TheBitmapShadowIsOffsetByAFortiethOfTheDiagonalAndOnlyWhenVisible) {
  // D = √(200² + 100²) ≈ 223.6; an offset of 1 moves by D / 80 ≈ 2.8 pixels,
  // the shadow of a 2-pixel line covering 1.8 to 3.8 pixels beside it.
  struct Case {
    Point from;
    Point to;
    plat::Size offset;
    Point shadowed;
  };
  // An offset of 0.5 is the neutral middle, so 1 moves the shadow by half of D / 40 and 0 moves it
  // as far the other way. In the last case its centre is at row 50 - 2.8 = 47.2, and row 47 is
  // covered.
  const Case cases[] = {
      {{0.5, 0.1}, {0.5, 0.9}, {1, 0.5}, {102, 30}},  // to the right
      {{0.1, 0.5}, {0.9, 0.5}, {0.5, 1}, {60, 52}},   // downwards in image rows
      {{0.1, 0.5}, {0.9, 0.5}, {0.5, 0}, {60, 47}},   // upwards
  };
  for (const auto& test : cases) {
    Canvas canvas(200, 100);
    KPShapeData line = segment(0, test.from, test.to, 2);
    line.setShadowColor({0, 0, 1, 1});
    line.setShadowOpacity(1);
    line.setShadowOffset(test.offset);
    canvas.draw(line);
    const PixelBytes shadow = canvas.at(test.shadowed.x, test.shadowed.y);
    EXPECT_GT(shadow[2], 200) << "blue shadow at " << test.shadowed.x << ", " << test.shadowed.y;
    // The sample lies beside the 2-pixel line, so any red here would mean that the line itself was
    // hit and not its shadow.
    EXPECT_EQ(shadow[0], 0);
  }
  // Offset (0.5, 0.5) lies under the shape; alpha 0.0001 has no offset.
  for (const auto& [offset, opacity] :
       {std::pair{plat::Size{0.5, 0.5}, 1.0}, std::pair{plat::Size{0.5, 1}, 0.0001}}) {
    Canvas canvas(200, 100);
    KPShapeData line = segment(0, {0.1, 0.5}, {0.9, 0.5}, 2);
    line.setShadowColor({0, 0, 1, 1});
    line.setShadowOpacity(opacity);
    line.setShadowOffset(offset);
    canvas.draw(line);
    // The same point is solid blue in the downward case above, where the offset is (0.5, 1) and
    // the shadow fully opaque.
    EXPECT_EQ(canvas.at(60, 52)[3], 0) << opacity;
  }
}

class ShapeHitTest : public EditorStateTest {};

TEST_F(ShapeHitTest, APointHitsStrictlyBetweenTheEndsWithinTwentyViewPoints) {
  // The hit test takes no zoom as an argument. The cases set it on this shared interface, which
  // therefore has to exist first.
  KPDataUIInterface::create();
  // 256 × 128 pixels: the line runs along row 64 from column 32 to 224.
  Canvas canvas(256, 128);
  // Sizes that are powers of two make the sampled fractions exact: 0.65625 × 128 is 84, precisely
  // 20 rows below the line. The cases on the limit thus don't depend on rounding.
  const KPShapeData line = segment(0, {0.125, 0.5}, {0.875, 0.5});
  struct Case {
    Point layerPoint;
    double zoom;
    bool hit;
  };
  const Case cases[] = {
      {{0.5, 0.6552734375}, 1, true},  // 19.875 pixels from the line
      {{0.5, 0.65625}, 1, true},       // exactly 20
      {{0.5, 0.578125}, 2, true},      // exactly 10 at zoom 2
      {{0.5, 0.6640625}, 1, false},    // 21
      {{0.5, 0.5771484375}, 2, true},  // 9.875 pixels at zoom 2
      {{0.5, 0.5859375}, 2, false},    // 11
      {{0.8828125, 0.5}, 1, false},    // past an end, inside its round cap
      {{0.875, 0.5}, 1, false},        // at an end: not strictly between
      {{0.87109375, 0.5}, 1, true},
  };
  for (const auto& test : cases) {
    // The reach is measured in view points, so zoom 2 halves it to 10 bitmap pixels. The setting
    // stays until the next case replaces it, and the last one leaves zoom 1 for the dot below.
    KPDataUIInterface::getDataUIInterface()->setZoomInfo(
        {.zoomScale = float(test.zoom), .contentOffset = {}});
    EXPECT_EQ(
        KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(test.layerPoint, line, canvas.context()),
        test.hit)
        << test.layerPoint.x << ", " << test.layerPoint.y << " at zoom " << test.zoom;
  }
  const KPShapeData dot = segment(1, {0.5, 0.5}, {0.5, 0.5});
  // With both ends in one place nothing lies strictly between them, so even a touch right on the
  // dot misses.
  EXPECT_FALSE(KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext({0.5, 0.5}, dot, canvas.context()));
}
