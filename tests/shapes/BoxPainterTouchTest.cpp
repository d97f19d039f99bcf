// The curved-arrow, box and stock-figure painters driven by the headless
// driver on the recording test view: new shapes, handles in their order,
// the fill handle, committing, symmetry, the rotation gesture and the
// square corner drag, with screenshots of each painter's handles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "shapes/KPShapeCurvedArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeRectPainter.h"
#include "shapes/KPShapeVectorPainter.h"
#include "shapes/KPStockFigure.h"
#include "shapes/ShapeTestCanvas.h"
#include "shapes/ShapeTouchFixture.h"

using plat::Point;
using shapetest::Calls;

namespace {

// Adds to the touch fixture the means to place a box at known view coordinates, measure it on
// screen, turn it and photograph it. Positions in the tests are view points, while shape data is
// in layer units and the layer itself is turned, so the helpers convert between the two.
class BoxPainterTouchTest : public shapetest::ShapeTouchFixture {
 protected:
  // A held box upright on screen (the layer is turned), of the given view
  // extents, top-left corner at `topLeft`.
  template <class P>
  void holdBox(P& painter, Point topLeft, double width, double height) {
    // The two units are the view lengths that stand for 1 along the layer's width and height. With
    // a top of 300, a box 120 points wide gets a size of 0.4.
    const auto units = KPShapeBoxPainter::layerUnits();
    // A copy of the painter's present data, so whatever is not set below, such as the tool, stays
    // as the test chose it. Set the tool or figure before calling this.
    KPShapeData data = *painter.getCurrentShapeData();
    data.setCenter(layerPoint({topLeft.x + width / 2, topLeft.y + height / 2}));
    data.setSize({width / units.top, height / units.side});
    // Turning the box against the layer's own angle cancels it out, which leaves the sides
    // parallel to the screen.
    data.setAngle(-KPShapePainter::getCurrentBlendInfo().angle);
    data.setStrokeColor({0.9, 0.2, 0.1, 1});
    data.setOpacity(1);
    data.setStrokeWidth(4);
    painter.activate(data);
    // Anything reported while the box was put in place is dropped, so expectations after holdBox
    // list only what the test's own touches cause.
    delegate->calls.clear();
  }
  // The box's extents on screen.
  static plat::Size viewExtents(const KPShapeBoxPainter& painter) {
    // The extents are signed, negative once the corners have crossed, and they equal the box's
    // width and height only while it stands upright on screen.
    const Point c3 = painter.getViewPointAtRotated(KPShapeBoxPainter::kTopLeft, true);
    const Point c5 = painter.getViewPointAtRotated(KPShapeBoxPainter::kBottomRight, true);
    return {c5.x - c3.x, c5.y - c3.y};
  }
  // Hands the painter a whole gesture made by hand, without touches. The angle is set in the
  // Changed step only, after Began has been delivered without one.
  void rotateBy(KPShapePainter& painter, double radians) {
    const auto rotation = plat::ui::GestureRecognizer::make<plat::ui::RotationGestureRecognizer>();
    for (const auto state :
         {plat::ui::GestureState::Began, plat::ui::GestureState::Changed, plat::ui::GestureState::Ended}) {
      rotation->applyState(state);
      if (state == plat::ui::GestureState::Changed) rotation->setRotation(radians);
      painter.rotate(*rotation);
    }
  }
  void redrawAndShoot(const std::string& name) {
    // Changes made directly on the painter need a redraw before they show up in the picture.
    view->setNeedsDisplay();
    settle(0.2);
    screenshot(name);
  }
};

}  // namespace

TEST_F(BoxPainterTouchTest, ACurvedArrowBowsByATenthAndItsHandleIsGrabbedAfterTheEnds) {
  const auto painter = makePainter<KPShapeCurvedArrowPainter>();
  // A handle position far from the touch, so that the check below fails if touching down does not
  // move the handle to the new start.
  painter->setMidPoint({0.9, 0.9});
  const int id = driver->touchDown(window({100, 300}));
  expectNear(painter->midPoint(), painter->startPoint(), "a new arrow's handle starts on its start");
  // The touch only served to look at the handle; cancelling it lets the next drag begin a new
  // arrow.
  driver->touchCancel(id);
  settle(0.1);
  delegate->calls.clear();
  dragWithMoves({100, 300}, {300, 300}, 13);
  EXPECT_EQ(delegate->calls, (Calls{"created", "added"}));
  ASSERT_TRUE(delegate->last);
  EXPECT_EQ(delegate->last->shapeToolID(), 2);
  const Point start = delegate->last->point1();
  const Point end = delegate->last->point2();
  // The handle lies a tenth of the layer before the chord's middle on both axes: ends at (0.2,
  // 0.5) and (0.8, 0.5) would put it at (0.4, 0.4).
  expectNear(delegate->last->center(), {(start.x + end.x) / 2 - 0.1, (start.y + end.y) / 2 - 0.1}, "the bow");
  redrawAndShoot("shapes_curved_arrow_with_handles_phone");

  // The handle moves by a drag; a tap on it commits, a tap on an end does not.
  const Point handle = viewPoint(painter->midPoint());
  delegate->calls.clear();
  dragWithMoves(handle, {handle.x + 10, handle.y + 30}, 2);
  // A touch on a shape that is already held reports "created" first; what follows tells how the
  // touch ended, here with a move of the handle.
  EXPECT_EQ(delegate->calls, (Calls{"created", "transformed"}));
  expectNear(delegate->last->center(), layerPoint({handle.x + 10, handle.y + 30}), "the handle followed");
  delegate->calls.clear();
  tapAt({100, 300});
  EXPECT_EQ(delegate->calls, Calls{"created"});
  tapAt(viewPoint(painter->midPoint()));
  // The calls are not cleared between the two taps: the first "created" is from the tap on the
  // end, which commits nothing, and the other two are from the tap on the handle.
  EXPECT_EQ(delegate->calls, (Calls{"created", "created", "accepted"}));
  EXPECT_FALSE(painter->shapeCreated());
}

TEST_F(BoxPainterTouchTest, ABoxIsDrawnOutAfterThirteenMovesAndItsHandlesGoInOrder) {
  const auto painter = makePainter<KPShapeRectPainter>();
  painter->setToolID(6);
  dragWithMoves({100, 200}, {220, 260}, 12);
  // Twelve moves report nothing at all; the same drag with thirteen both creates and adds the box.
  EXPECT_EQ(delegate->calls, Calls{});
  dragWithMoves({100, 200}, {220, 260}, 13);
  EXPECT_EQ(delegate->calls, (Calls{"created", "added"}));
  EXPECT_EQ(delegate->last->shapeToolID(), 6);
  const plat::Size drawn = viewExtents(*painter);
  EXPECT_NEAR(drawn.width, 120, 0.01);
  EXPECT_NEAR(drawn.height, 60, 0.01);
  redrawAndShoot("shapes_rectangle_with_handles_phone");

  // Corners 15 points apart: near both, the order 3, 5, 4, 6 picks.
  holdBox(*painter, {100, 200}, 15, 15);
  // The touch is about 10 points from the top-left corner and 11 from the bottom-right one, with
  // the other two in between, so this is the crowded case in which the first handle in the order
  // wins.
  dragWithMoves({107, 207}, {90, 190}, 1);
  EXPECT_EQ(painter->currentControlPoint(), KPShapeBoxPainter::kTopLeft);
  holdBox(*painter, {100, 200}, 15, 15);
  // About 3 points from the bottom-right corner at (115, 215) and 14 from the top-right one, which
  // comes later in the order; the top-left corner is nearly 23 away.
  dragWithMoves({118, 214}, {130, 220}, 1);
  EXPECT_EQ(painter->currentControlPoint(), KPShapeBoxPainter::kBottomRight);

  // The fill handle toggles the fill; a tap on the body commits.
  holdBox(*painter, {100, 200}, 160, 120);
  // The fill handle sits in the middle of the width, a quarter of the way down: 200 + 120 / 4 =
  // 230.
  tapAt({180, 230});
  EXPECT_EQ(delegate->calls, (Calls{"created", "render"}));
  EXPECT_TRUE(painter->fill());
  delegate->calls.clear();
  // Below the centre and well away from the fill handle, so the tap lands on the body. The toggle
  // above only asked for a redraw and left the shape held, which is why it can still be committed
  // here.
  tapAt({180, 280});
  EXPECT_EQ(delegate->calls, (Calls{"created", "accepted"}));
  EXPECT_FALSE(painter->shapeCreated());
}

TEST_F(BoxPainterTouchTest, SymmetrySquaresToTheLargerSideAndACircleNeverTurns) {
  const auto painter = makePainter<KPShapeRectPainter>();
  painter->setToolID(6);
  holdBox(*painter, {100, 200}, 200, 100);
  // The longer side wins: 200 × 100 becomes 200 × 200, and the tool changes from 6 to 5 along with
  // it.
  painter->setSymmetry(true);
  const plat::Size square = viewExtents(*painter);
  EXPECT_NEAR(square.width, 200, 0.01);
  EXPECT_NEAR(square.height, 200, 0.01);
  EXPECT_EQ(painter->getCurrentShapeData()->shapeToolID(), 5);

  rotateBy(*painter, 0.5);
  // The angle holdBox gives an upright box, and so the base from which each turn is measured.
  const double upright = -KPShapePainter::getCurrentBlendInfo().angle;
  EXPECT_NEAR(painter->angle(), upright + 0.5, 1e-9) << "a square turns";
  painter->setToolID(3);
  holdBox(*painter, {100, 200}, 100, 100);
  rotateBy(*painter, 0.5);
  // Compared exactly, because the angle must be left untouched and not merely come out close.
  EXPECT_EQ(painter->angle(), upright) << "a circle does not";
  painter->setToolID(4);
  holdBox(*painter, {100, 200}, 100, 60);
  rotateBy(*painter, 0.5);
  EXPECT_NEAR(painter->angle(), upright + 0.5, 1e-9) << "an ellipse does";
  redrawAndShoot("shapes_ellipse_turned_with_handles_phone");

  // A corner dragged past the opposite one keeps the signed size.
  holdBox(*painter, {100, 200}, 100, 60);
  // The bottom-right corner goes to (60, 150), 40 points left of and 50 above the fixed corner at
  // (100, 200), so both extents change sign.
  dragWithMoves({200, 260}, {60, 150}, 3);
  EXPECT_LT(painter->size().width, 0);
  EXPECT_LT(painter->size().height, 0);
}

TEST_F(BoxPainterTouchTest, AFigureCornerDragKeepsTheBoxSquareWithTheOppositeCornerFixed) {
  const auto painter = makePainter<KPShapeVectorPainter>();
  painter->setVectorType(19);  // the heart
  holdBox(*painter, {100, 200}, 100, 100);
  // The corner moves by 30 across and 10 down. The larger move sets both sides, hence 130 × 130
  // and not 130 × 110.
  dragWithMoves({200, 300}, {230, 310}, 2);
  const plat::Size grown = viewExtents(*painter);
  EXPECT_NEAR(grown.width, 130, 0.01);
  EXPECT_NEAR(grown.height, 130, 0.01);
  expectNear(painter->getViewPointAtRotated(KPShapeBoxPainter::kTopLeft, true), {100, 200},
             "top-left unmoved");
  EXPECT_EQ(delegate->calls, (Calls{"created", "transformed"}));
  redrawAndShoot("shapes_figure_with_handles_phone");

  // A new figure dragged out by (80, 50) is a square of side 80.
  painter->removeCurrentShape();
  dragWithMoves({100, 200}, {180, 250}, 13);
  // Only the last call is checked, since the calls of the earlier drag are still in the list.
  EXPECT_EQ(delegate->calls.back(), "added");
  const plat::Size drawn = viewExtents(*painter);
  EXPECT_NEAR(drawn.width, 80, 0.01);
  EXPECT_NEAR(drawn.height, 80, 0.01);
  expectNear(painter->getViewPointAtRotated(KPShapeBoxPainter::kTopLeft, true), {100, 200},
             "from the touch-down");
}

TEST_F(BoxPainterTouchTest, AFigureDraggedUpAndLeftIsStoredUprightAndTheFingerKeepsItsCorner) {
  const auto painter = makePainter<KPShapeVectorPainter>();
  painter->setVectorType(19);
  dragWithMoves({300, 300}, {220, 220}, 13);
  ASSERT_EQ(delegate->calls.back(), "added");
  const KPShapeData upLeft = *delegate->last;
  // A drag up and to the left would give negative extents. A figure has to be stored with positive
  // ones, because negative extents on both axes would show it turned by half.
  EXPECT_GT(upLeft.size().width, 0);
  EXPECT_GT(upLeft.size().height, 0);
  // After the box is set upright its top-left corner is the one under the finger, so the handle
  // being dragged has to change along with the extents.
  expectNear(painter->getViewPointAtRotated(KPShapeBoxPainter::kTopLeft, true), {220, 220},
             "the finger's corner");
  expectNear(painter->getViewPointAtRotated(KPShapeBoxPainter::kBottomRight, true), {300, 300},
             "the fixed corner");
  // Dragged on, the corner under the finger follows it.
  dragWithMoves({220, 220}, {200, 200}, 2);
  // This drag takes hold of the corner at (220, 220), so it also shows that the stored box and the
  // handles agree about which corner is where.
  expectNear(painter->getViewPointAtRotated(KPShapeBoxPainter::kTopLeft, true), {200, 200}, "followed");
  expectNear(painter->getViewPointAtRotated(KPShapeBoxPainter::kBottomRight, true), {300, 300},
             "still fixed");

  // Committed, the heart stands upright as it was shown: its tip below, its
  // notch above.
  KPShapeData committed = upLeft;
  // Filled, so that single pixels inside the heart can be told from those outside it.
  committed.setFill(true);
  committed.setCenter({0.5, 0.5});  // wherever it was on the layer
  shapetest::Canvas drawn(400, 400);
  drawn.draw(committed);
  // A design-box point of the committed box, turned with it, in pixels.
  const auto pixel = [&committed](double x, double y) {
    // Turns a point of the 100 × 100 design box into canvas pixels: its offset from the middle is
    // scaled by the box and then turned by the shape's angle. (50, 80) lies on the vertical axis,
    // 0.3 of the height below the centre.
    const Point c{committed.center().x * 400, committed.center().y * 400};
    const double dx = (x / 100 - 0.5) * committed.size().width * 400;
    const double dy = (y / 100 - 0.5) * committed.size().height * 400;
    const double a = committed.angle();
    return Point{c.x + dx * std::cos(a) - dy * std::sin(a), c.y + dx * std::sin(a) + dy * std::cos(a)};
  };
  const Point aboveTip = pixel(50, 80);
  const Point notch = pixel(50, 20);
  // The two points tell the heart's direction: turned by half, it would cover the notch's point
  // with its body.
  EXPECT_GT(drawn.alpha(aboveTip.x, aboveTip.y), 200) << "above the tip";
  EXPECT_EQ(drawn.alpha(notch.x, notch.y), 0) << "in the notch";
}

TEST_F(BoxPainterTouchTest, ADragBackToItsStartMakesAFigureOfNoExtentThatDrawsNothing) {
  const auto painter = makePainter<KPShapeVectorPainter>();
  painter->setVectorType(19);
  const int id = driver->touchDown(window({200, 200}));
  // The finger wobbles between 200, 205 and 210 for twelve moves. The one below is the thirteenth,
  // enough for the figure to be added although it ends where it began.
  for (int i = 0; i < 12; ++i) driver->touchMove(id, window({200.0 + 5 * (i % 3), 200.0 + 5 * (i % 3)}));
  driver->touchMove(id, window({200, 200}));
  driver->touchUp(id);
  settle(0.1);
  ASSERT_EQ(delegate->calls.back(), "added");
  // Compared with a small tolerance, since the extent comes from converted coordinates and need
  // not be exactly zero.
  EXPECT_LT(std::abs(delegate->last->size().width), 1e-6);
  // Drawing the held figure with its handles has to cope with a box of no size too, not just the
  // committed drawing below.
  redrawAndShoot("shapes_figure_of_no_extent_phone");
  shapetest::Canvas committed(100, 100);
  committed.draw(*delegate->last);
  EXPECT_TRUE(committed.blank());
}

TEST_F(BoxPainterTouchTest, AFigureThatCannotFillHasNoFillHandleTheBodyIsHitThere) {
  const auto painter = makePainter<KPShapeVectorPainter>();
  painter->setVectorType(13);  // the brain, an outline drawing
  // The test rests on this figure being unable to fill, so it stops here if that changes.
  ASSERT_FALSE(painter->vectorPainter()->canFill());
  holdBox(*painter, {100, 200}, 160, 160);
  tapAt({180, 240});  // where the fill handle would be
  // The same spot that toggles the fill of the heart below counts as body here, so the tap commits
  // the figure.
  EXPECT_EQ(delegate->calls, (Calls{"created", "accepted"}));
  EXPECT_FALSE(painter->fill());
  // The tap above committed the first figure, so a new box is held for the heart.
  painter->setVectorType(19);
  holdBox(*painter, {100, 200}, 160, 160);
  tapAt({180, 240});
  EXPECT_EQ(delegate->calls, (Calls{"created", "render"}));
  EXPECT_TRUE(painter->fill());
}

TEST_F(BoxPainterTouchTest, EveryFigureDrawsLiveInItsBoxWithItsHandles) {
  const auto painter = makePainter<KPShapeVectorPainter>();
  const plat::Size size = view->bounds().size;
  for (int type = 0; type < KPStockFigure::kCount; ++type) {
    painter->setVectorType(type);
    holdBox(*painter, {100, 200}, 150, 150);
    for (const bool fill : {false, true}) {
      painter->setFill(fill);
      auto context = plat::graphics::BitmapContext::create(int(size.width), int(size.height));
      // The painter draws straight into a bitmap the size of the view, so bitmap pixels and view
      // points share the same coordinates and can be probed directly.
      painter->drawOnContextBlendInfoScale(*context, KPShapePainter::getCurrentBlendInfo(), 1);
      const auto data = context->data();
      const auto alphaAt = [&](Point p) {
        // Four bytes to a pixel with alpha last. Rows are stepped by bytesPerRow, which may be
        // more than the width times four.
        return data[size_t(int(p.y)) * size_t(context->bytesPerRow()) + size_t(int(p.x)) * 4 + 3];
      };
      int inside = 0;
      // Samples every second pixel of the box from 15 points inside its edges, which keeps the
      // corner handles out of the count.
      for (int y = 215; y < 335; y += 2)
        for (int x = 115; x < 235; x += 2) inside += alphaAt({double(x), double(y)}) > 0;
      // A figure that cannot fill shows nothing inside when fill is set: its outline is left out
      // and no fill takes its place.
      const bool filling = fill && painter->vectorPainter()->canFill();
      EXPECT_EQ(inside > 0, !fill || filling) << "figure " << type + 1 << (fill ? " filled" : "");
      // The handle has to be there in each round, even when the figure itself shows nothing.
      EXPECT_EQ(alphaAt({100, 200}), 255) << "the top-left handle of figure " << type + 1;
    }
  }
}

TEST_F(BoxPainterTouchTest, ANewBoxCancelledBeforeItsThirteenthMoveGoesAndALongDragAwayDoesNothing) {
  const auto painter = makePainter<KPShapeRectPainter>();
  painter->setToolID(4);
  dragWithMoves({100, 200}, {200, 260}, 12, true);
  // A cancelled drag reports only "cancelled", with no "created" before it, and leaves no shape
  // floating.
  EXPECT_EQ(delegate->calls, Calls{"cancelled"});
  EXPECT_FALSE(painter->shapeFloating());
  holdBox(*painter, {100, 200}, 100, 60);
  // Starts well outside the box, which spans (100, 200) to (200, 260), so it takes hold of neither
  // a handle nor the body.
  dragWithMoves({300, 500}, {320, 520}, 12);
  EXPECT_EQ(delegate->calls, Calls{"created"}) << "more than 11 moves that grabbed nothing";
  EXPECT_TRUE(painter->shapeCreated());
  dragWithMoves({300, 500}, {320, 520}, 11);
  // The first "created" is from the longer drag. With eleven moves the touch still counts as a tap
  // beside the shape, and that commits it.
  EXPECT_EQ(delegate->calls, (Calls{"created", "created", "accepted"}));
}

TEST_F(BoxPainterTouchTest, ACurvedArrowDrawnAlongTheLayersDiagonalIsStraight) {
  const auto painter = makePainter<KPShapeCurvedArrowPainter>();
  // Along (0.2, 0.2) the bow puts the handle on the start itself.
  for (const double along : {0.3, 0.2}) {
    painter->removeCurrentShape();
    const Point from{150, 250};
    const Point a = layerPoint(from);
    dragWithMoves(from, viewPoint({a.x + along, a.y + along}), 13);
    ASSERT_EQ(delegate->calls.back(), "added");
    const KPShapeData& data = *delegate->last;
    // Scaled to a layer of 300 × 200 pixels. Stretching the axes unequally keeps points on one
    // line in line, so the three stay straight.
    const auto pixels = [](Point p) { return Point{p.x * 300, p.y * 200}; };
    // An empty result means that there is no arc through the three points, as there cannot be when
    // they lie on one line.
    EXPECT_FALSE(KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center(
        pixels(data.point1()), pixels(data.point2()), pixels(data.center())))
        << along;
  }
}

TEST_F(BoxPainterTouchTest, APinchAwayFromAFigureScalesItAboutThePinch) {
  const auto figure = makePainter<KPShapeVectorPainter>();
  figure->setVectorType(19);
  holdBox(*figure, {100, 200}, 100, 100);
  // Outside the box, whose centre is at (150, 250), so that scaling about the pinch can be told
  // from scaling about the box itself.
  const Point pinchAt{250, 420};
  const auto distance = [&pinchAt](Point p) { return std::hypot(p.x - pinchAt.x, p.y - pinchAt.y); };
  const Point before = viewPoint(figure->center());
  const double sizeBefore = viewExtents(*figure).width;
  driver->pinch(window(pinchAt), 40, 80);
  settle(0.1);
  ASSERT_FALSE(delegate->calls.empty());
  EXPECT_EQ(delegate->calls.back(), "transformed");
  const double grown = viewExtents(*figure).width / sizeBefore;
  // The fingers go from 40 to 80 apart; the test asks for clear growth and takes the measured
  // factor as the scale for the check below.
  EXPECT_GT(grown, 1.5);
  // Scaling about the pinch multiplies each distance from it by the same factor: a centre 197
  // points away would end about 394 away at a factor of 2.
  EXPECT_NEAR(distance(viewPoint(figure->center())) / distance(before), grown, 0.02 * grown)
      << "the centre moves away from the pinch as the box grows";
}

TEST_F(BoxPainterTouchTest, APinchScalesACurvedArrowAndItsHandleAboutItsChordsMiddle) {
  const auto arrow = makePainter<KPShapeCurvedArrowPainter>();
  dragWithMoves({100, 300}, {300, 300}, 13);
  // The ends and the handle are read before the pinch, because the painter changes them in place.
  const Point start = viewPoint(arrow->startPoint());
  const Point end = viewPoint(arrow->endPoint());
  const Point handle = viewPoint(arrow->midPoint());
  const Point middle{(start.x + end.x) / 2, (start.y + end.y) / 2};
  driver->pinch(window({250, 450}), 40, 80);
  settle(0.1);
  const Point start2 = viewPoint(arrow->startPoint());
  const Point end2 = viewPoint(arrow->endPoint());
  const Point handle2 = viewPoint(arrow->midPoint());
  // The factor is measured as the growth of the chord, so the handle can be held to the same scale
  // as the ends.
  const double f =
      std::hypot(end2.x - start2.x, end2.y - start2.y) / std::hypot(end.x - start.x, end.y - start.y);
  EXPECT_GT(f, 1.5);
  // The pinch is at (250, 450), far below the arrow, yet the chord's middle stays put. A figure,
  // by contrast, moves away from the pinch.
  EXPECT_NEAR((start2.x + end2.x) / 2, middle.x, 0.5);
  EXPECT_NEAR((start2.y + end2.y) / 2, middle.y, 0.5);
  EXPECT_NEAR(handle2.x - middle.x, f * (handle.x - middle.x), 0.5) << "the handle scales with the ends";
  EXPECT_NEAR(handle2.y - middle.y, f * (handle.y - middle.y), 0.5);
}
