// The line and arrow painters driven by the headless driver on a test view
// over the classic editor's canvas, their delegate calls recorded: creation
// after 13 moves, cancelling, grabbing ends, committing, and the gestures.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PinchGestureRecognizer.h"
#include "shapes/KPShapeArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeLinePainter.h"
#include "shapes/ShapeTouchFixture.h"

using plat::Point;

namespace {

// The painter is held as the segment base class, so the same drags, taps and pinches drive lines
// and arrows alike. Each test makes its painter with showPainter before the first touch.
class ShapePainterTouchTest : public shapetest::ShapeTouchFixture {
 protected:
  template <class P>
  void showPainter() {
    painter = makePainter<P>();
  }
  std::shared_ptr<KPShapeSegmentPainter> painter;
};

using shapetest::Calls;

}  // namespace

TEST_F(ShapePainterTouchTest, ADragOfTwelveMovesMakesNoShapeAndOfThirteenAddsOne) {
  showPainter<KPShapeLinePainter>();
  dragWithMoves({100, 200}, {200, 260}, 12);
  EXPECT_EQ(delegate->calls, Calls{});
  // The view hears of the end of the touch even when no shape came of it, and gets false.
  EXPECT_EQ(view->ended, std::vector<bool>{false});
  EXPECT_FALSE(painter->shapeCreated());

  // The same painter goes on without a reset, so the abandoned drag must not keep the next one
  // from making its shape.
  dragWithMoves({100, 200}, {200, 260}, 13);
  EXPECT_EQ(delegate->calls, (Calls{"created", "added"}));
  EXPECT_EQ(view->ended.back(), true);
  EXPECT_TRUE(painter->shapeCreated());
  EXPECT_FALSE(painter->shapeFloating());
  ASSERT_TRUE(delegate->last);
  EXPECT_EQ(delegate->last->shapeToolID(), 0);
  EXPECT_EQ(delegate->last->originalZoom(), 0) << "a fresh shape's record";
  expectNear(delegate->last->point1(), layerPoint({100, 200}), "the start is where the finger went down");
  expectNear(delegate->last->point2(), layerPoint({200, 260}), "the end follows the finger");
  view->setNeedsDisplay();
  settle(0.2);
  screenshot("shapes_line_with_handles_phone");
}

TEST_F(ShapePainterTouchTest, ACancelBeforeTheThirteenthMoveCancelsAfterItKeepsTheShapeFloating) {
  showPainter<KPShapeArrowPainter>();
  // The last argument ends the drag with a cancel instead of a lift.
  dragWithMoves({100, 200}, {200, 260}, 12, true);
  EXPECT_EQ(delegate->calls, Calls{"cancelled"});
  EXPECT_FALSE(painter->shapeFloating());

  delegate->calls.clear();
  dragWithMoves({100, 200}, {200, 260}, 13, true);
  // The shape has been created but not added. That leaves it floating, and shapeCreated stays
  // false until a drag ends normally.
  EXPECT_EQ(delegate->calls, Calls{"created"});
  EXPECT_TRUE(painter->shapeFloating()) << "drawn though never added";
  EXPECT_FALSE(painter->shapeCreated());
}

TEST_F(ShapePainterTouchTest, EndsAreGrabbedStartFirstAndATapAwayCommits) {
  showPainter<KPShapeArrowPainter>();
  dragWithMoves({100, 200}, {200, 200}, 13);
  delegate->calls.clear();

  // A drag of the end by one move files a transform.
  dragWithMoves({200, 200}, {220, 240}, 1);
  // The 13 moves are needed only for a new shape. An end that is grabbed follows from the first
  // move.
  EXPECT_EQ(delegate->calls, (Calls{"created", "transformed"}));
  expectNear(delegate->last->point2(), layerPoint({220, 240}), "the end moved");
  expectNear(delegate->last->point1(), layerPoint({100, 200}), "the start stayed");

  // A tap within 20 points of an end changes nothing; one on the body commits.
  delegate->calls.clear();
  // This tap is 13 points from the start, √(5² + 12²), and so counts as a grab of that end. The
  // one at (160, 220) is about 45 points from the nearer end and 20 from the body.
  tapAt({105, 212});
  EXPECT_EQ(delegate->calls, Calls{"created"});
  EXPECT_TRUE(painter->shapeCreated());
  tapAt({160, 220});
  // The calls are not cleared between the taps: the first "created" is from the tap near the end,
  // and the second tap adds "created" and "accepted".
  EXPECT_EQ(delegate->calls, (Calls{"created", "created", "accepted"}));
  EXPECT_FALSE(painter->shapeCreated() || painter->shapeFloating() || painter->selectedShape());
  EXPECT_EQ(view->ended.back(), true);

  // Ends 15 points apart: a touch near both takes the start.
  KPShapeData close;
  close.setShapeToolID(1);
  close.setPoint1(layerPoint({100, 300}));
  close.setPoint2(layerPoint({115, 300}));
  painter->activate(close);
  delegate->calls.clear();
  // The touch is 8 points from the start and 7 from the end. The start is taken although the end
  // is nearer, so the order of the checks decides and not the distance.
  dragWithMoves({108, 300}, {60, 330}, 2);
  EXPECT_EQ(delegate->calls, (Calls{"created", "transformed"}));
  expectNear(delegate->last->point1(), layerPoint({60, 330}), "the start followed");
  EXPECT_EQ(delegate->last->originalZoom(), close.originalZoom()) << "an activated shape's record";
}

TEST_F(ShapePainterTouchTest, APinchScalesAboutTheSegmentsOwnMidpointWhereverTheFingersAre) {
  showPainter<KPShapeLinePainter>();
  dragWithMoves({100, 200}, {200, 200}, 13);
  delegate->calls.clear();

  driver->pinch(window({250, 400}), 40, 80);
  settle(0.1);
  ASSERT_FALSE(delegate->calls.empty());
  EXPECT_EQ(delegate->calls.back(), "transformed");
  EXPECT_EQ(painter->touchCount(), 0);
  const Point start = viewPoint(delegate->last->point1());
  const Point end = viewPoint(delegate->last->point2());
  // The fingers meet at (250, 400), far from the segment. Its midpoint must stay at (150, 200),
  // where the drag put it.
  EXPECT_NEAR((start.x + end.x) / 2, 150, 0.5);
  EXPECT_NEAR((start.y + end.y) / 2, 200, 0.5);
  // The fingers double their distance, but the steps multiply up: four steps of 0.25 would give
  // 1.25⁴ = 2.44 times. The exact length depends on the number of steps, so only a lower bound is
  // checked for a segment that began 100 points long.
  EXPECT_GT(end.x - start.x, 190) << "the steps' differences plus one, compounded";
}

TEST_F(ShapePainterTouchTest, AGestureThatIsCancelledOrFailsGivesBackItsCountAndFilesTheChange) {
  showPainter<KPShapeArrowPainter>();
  dragWithMoves({100, 200}, {200, 200}, 13);
  for (const auto last : {plat::ui::GestureState::Cancelled, plat::ui::GestureState::Failed}) {
    delegate->calls.clear();
    const auto pinch = plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>();
    for (const auto state : {plat::ui::GestureState::Began, plat::ui::GestureState::Changed, last}) {
      // The recognizer is moved through its states by hand and passed straight to the painter,
      // which lets the test end a pinch in ways the driver's pinch doesn't. The change is filed
      // once, at the end, and not for each state.
      pinch->applyState(state);
      painter->scale(*pinch);
    }
    EXPECT_EQ(painter->touchCount(), 0);
    EXPECT_EQ(delegate->calls, Calls{"transformed"});
    // One finger edits again.
    delegate->calls.clear();
    // The end is read from the painter each time, because the drag below has moved it by the
    // second round. A touch still counted from the pinch would show in this one-finger drag.
    const Point end = viewPoint(painter->endPoint());
    dragWithMoves(end, {end.x + 10, end.y + 20}, 2);
    EXPECT_EQ(delegate->calls, (Calls{"created", "transformed"}));
  }
}
