// The text tool's touches on the virtual clock: ignored first moves, taps
// and the acceptance timer, handle hit circles, the corner's quarter turn,
// snapping with its haptic and sticky carry, and the two-finger gestures.

#include <cmath>
#include <numbers>

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "text/TextToolFixture.h"
#include "text/oZTextPickerViewController.h"

using plat::Point;
using plat::ui::FeedbackGenerator;
using plat::ui::FeedbackKind;
using plat::ui::GestureState;
using texttooltest::store;

namespace {

// Counts are cleared in SetUp, but opening the tool may add to them, so the tests compare against
// a count taken just before the gesture.
uint64_t haptics() {
  return FeedbackGenerator::countOf(FeedbackKind::Impact);
}

}  // namespace

// Each test opens the tool with openWithSmallItem, feeds it touches or recognizer states, reads
// the item back through the view and leaves by toolbarCancel. Positions are compared in view
// points, while the item keeps its centre in layer coordinates; selectedCentre and leftGap bridge
// the two.
class TextToolGesturesTest : public TextToolScreenTest {
 protected:
  // The default item selected, at scale 0.3 so that its sides lie far from
  // the canvas's centre lines.
  std::shared_ptr<KPTextRenderView> openWithSmallItem() {
    presentTextSession();
    // EXPECT rather than ASSERT, because a function that returns a value cannot contain a fatal
    // gtest assertion.
    EXPECT_TRUE(startText());
    const auto v = view();
    v->getCurrentTextData()->setScale(0.3);
    // The scale was set straight on the item, so the view has to be told before its box and
    // vertices are used.
    v->shapeTransformed(*v->getCurrentTextData());
    return v;
  }
  // A touch on the box's centre: five ignored moves in place, then moves by
  // each of `steps`.
  void dragAfterIgnoredMoves(const std::vector<Point>& steps) {
    Point at = selectedCentre();
    // One point more than the ignored count: the first is the touch down, the others are the moves
    // in place. The steps that follow are therefore the first moves to have an effect.
    std::vector<Point> path(KPTextRenderView::kIgnoredMoves + 1, at);
    for (const Point step : steps) {
      at = {at.x + step.x, at.y + step.y};
      path.push_back(at);
    }
    dragThrough(path);
  }
  // Distance in view points from the canvas's left edge to the first vertex, the top-left corner
  // of an unturned box. It is 0 when the corner lies on the edge and positive when the corner is
  // inside the canvas.
  double leftGap() const {
    return view()->computeVertices()[0].x -
           KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen().origin.x;
  }
};

TEST_F(TextToolGesturesTest, TheFirstFiveMovesAreIgnoredAndTheSixthMovesByItsOwnDelta) {
  const auto v = openWithSmallItem();
  // Off, so that a nearby guide line cannot alter the exact distances checked below.
  store()->setTextToolEnableSnap(false);
  const Point start = selectedCentre();
  dragThrough({start,
               {start.x + 5, start.y},
               {start.x + 10, start.y},
               {start.x + 15, start.y},
               {start.x + 20, start.y},
               {start.x + 25, start.y}});
  EXPECT_NEAR(selectedCentre().x, start.x, 1e-3) << "five moves do nothing";
  // The first drag left the item in place, so the same start still hits it. The sixth move goes
  // from 25 to 29 across and from 0 to 2 down, and the text moves by just that (4, 2); the 25
  // points covered by the ignored moves are not made up.
  dragThrough({start,
               {start.x + 5, start.y},
               {start.x + 10, start.y},
               {start.x + 15, start.y},
               {start.x + 20, start.y},
               {start.x + 25, start.y},
               {start.x + 29, start.y + 2}});
  EXPECT_NEAR(selectedCentre().x, start.x + 4, 1e-3);
  EXPECT_NEAR(selectedCentre().y, start.y + 2, 1e-3);
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolGesturesTest,
       ATapInsideAcceptsAfterThreeTenthsADoubleTapOpensTheEntryAndOutsideAcceptsAtOnce) {
  const auto v = openWithSmallItem();
  tapAt(selectedCentre());
  EXPECT_TRUE(v->hasPendingAcceptance());
  // Stops short of the 0.3 second timer, and the next 0.1 carries the clock past it: 0.25 is too
  // early, 0.35 is late enough.
  driver->advance(0.25);
  EXPECT_TRUE(v->isShapeSelected());
  driver->advance(0.1);
  EXPECT_FALSE(v->isShapeSelected());
  EXPECT_TRUE(v->zoomEnabled());

  // The first item has been accepted, so a new one is added to have a selection again for the
  // double tap.
  page()->rightButton2Tapped();
  tapAt(selectedCentre());
  // The first tap has started the acceptance timer. The second, with tap count 2, must cancel it,
  // or the item would be accepted while its entry dialog is open.
  tapAt(selectedCentre(), 2);
  EXPECT_FALSE(v->hasPendingAcceptance());
  EXPECT_TRUE(oZTextPickerViewController::current());
  oZTextPickerViewController::hide();
  settle();
  EXPECT_TRUE(v->isShapeSelected());

  const plat::Rect box = v->getTextRectForTextData(*v->getCurrentTextData());
  // 60 points below the box is clear of the bottom handle, whose circle is centred 22 points out
  // and reaches 20 further, to 42.
  tapAt({box.origin.x + box.size.width / 2, box.origin.y + box.size.height + 60});
  EXPECT_FALSE(v->isShapeSelected());
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolGesturesTest, HandlesAreHitWithin20PointsOfTheirCentres) {
  const auto v = openWithSmallItem();
  const plat::Rect box = v->getTextRectForTextData(*v->getCurrentTextData());
  const double left = box.origin.x;
  const double top = box.origin.y;
  const double cx = left + box.size.width / 2;
  const double cy = top + box.size.height / 2;
  struct Handle {
    Point centre;
    Point outward;
    int32_t action;
  };
  // The item is not turned, so plain offsets from its box give the centres. The right handle sits
  // 18 points out, the other side handles 22, and the corner handle lies on the corner itself.
  // Each outward vector has length 1, as with 0.6 and 0.8, so multiplying it by 19 or 21 gives a
  // true distance.
  const Handle handles[] = {
      {{cx, top - 22}, {0, -1}, KPTextRenderView::kTopHandle},
      {{left - 22, cy}, {-1, 0}, KPTextRenderView::kLeftHandle},
      {{cx, top + box.size.height + 22}, {0, 1}, KPTextRenderView::kBottomHandle},
      {{left + box.size.width + 18, cy}, {1, 0}, KPTextRenderView::kRightHandle},
      {{left, top}, {-0.6, -0.8}, KPTextRenderView::kCornerHandle},
  };
  // Probing outward keeps the points away from the inside of the box, so a miss at 21 points is
  // due to the circle's radius of 20.
  for (const auto& h : handles) {
    SCOPED_TRACE(h.action);
    EXPECT_EQ(v->getActionForPoint(h.centre), h.action);
    EXPECT_EQ(v->getActionForPoint({h.centre.x + 19 * h.outward.x, h.centre.y + 19 * h.outward.y}), h.action);
    EXPECT_NE(v->getActionForPoint({h.centre.x + 21 * h.outward.x, h.centre.y + 21 * h.outward.y}), h.action);
  }
  EXPECT_EQ(v->getActionForPoint({cx, cy}), KPTextRenderView::kInside);

  // The marks are drawn at the hit centres.
  const plat::Size size = v->bounds().size;
  // One pixel per view point, so a rounded hit centre serves directly as a pixel position.
  auto drawn = plat::graphics::BitmapContext::create(int(size.width), int(size.height));
  ASSERT_TRUE(drawn);
  KPTextData::applyTextOnContextBlendInfoOnBuffer(*v->getCurrentTextData(), *drawn,
                                                  KPTextRenderView::getCurrentBlendInfo(), false);
  for (const auto& h : handles) {
    SCOPED_TRACE(h.action);
    // Rows are stepped by bytesPerRow, which may be larger than four bytes times the width. The
    // fourth byte of the pixel is its alpha.
    const auto at = drawn->data().data() + size_t(std::lround(h.centre.y)) * size_t(drawn->bytesPerRow()) +
                    size_t(std::lround(h.centre.x)) * 4;
    EXPECT_GT(at[3], 0) << "a mark covers the centre";
  }
  EXPECT_EQ(v->getActionForPoint({cx, top - 80}), KPTextRenderView::kOutside);
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolGesturesTest, ATapOnTheCornerTurnsToAQuarterAndFilesATransform) {
  const auto v = openWithSmallItem();
  v->getCurrentTextData()->setAngle(30 * std::numbers::pi / 180);
  v->shapeTransformed(*v->getCurrentTextData());
  // Counted after the setup, so that just the records filed by the taps are measured.
  const size_t records = v->undoQueue().size();
  tapAt(v->computeVertices()[0]);
  EXPECT_NEAR(v->getCurrentTextData()->angle(), 0, 1e-6);
  EXPECT_EQ(v->undoQueue().size(), records + 1);
  // The vertices are computed again because the first turn has moved the corner. From 30 degrees
  // the tap went to the nearest quarter, 0; from an exact quarter it goes on to the next, 90.
  tapAt(v->computeVertices()[0]);
  EXPECT_NEAR(v->getCurrentTextData()->angle(), std::numbers::pi / 2, 1e-6);
  EXPECT_EQ(v->undoQueue().size(), records + 2);
  screenshot("text_quarter_turned_item");
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolGesturesTest, ACornerNearTheEdgeSnapsWithOneHapticAndBreaksFreeOnlyPastTheDistance) {
  const auto v = openWithSmallItem();
  const double gap = leftGap();
  const uint64_t ticks = haptics();
  // The sixth move puts the corner 2.9 points right of the left edge.
  const int id = driver->touchDown(inWindow(selectedCentre()));
  // The touch is driven move by move instead of through dragThrough, since the gap and the haptics
  // are checked while the finger is still down.
  Point at = selectedCentre();
  for (int i = 0; i < KPTextRenderView::kIgnoredMoves; ++i) driver->touchMove(id, inWindow(at));
  // Without snapping the gap would become gap + (2.9 - gap) = 2.9, just inside the 3 point range,
  // so the corner is pulled to 0.
  at.x += 2.9 - gap;
  driver->touchMove(id, inWindow(at));
  EXPECT_NEAR(leftGap(), 0, 1e-3);
  EXPECT_EQ(haptics(), ticks + 1);
  screenshot("text_snap_guides");
  // The finger drifts right by 0.9 points a step; the text stays on the
  // edge until the drift passes 3 points.
  for (int step = 1; step <= 3; ++step) {
    // The drift adds up although the text stays put: 0.9, 1.8 and 2.7 are all within 3 points.
    at.x += 0.9;
    driver->touchMove(id, inWindow(at));
    EXPECT_NEAR(leftGap(), 0, 1e-3) << step;
  }
  at.x += 0.9;
  driver->touchMove(id, inWindow(at));
  // The fourth step brings the drift to 3.6, past the range, and the text catches up with all of
  // it at once. The drift counts from the edge, not from the 2.9 where the finger was when the
  // corner snapped.
  EXPECT_NEAR(leftGap(), 3.6, 1e-3);
  driver->touchUp(id);
  settle(0.02);
  EXPECT_EQ(haptics(), ticks + 1);
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolGesturesTest, WithSnappingOffOrNothingSelectedNothingSnaps) {
  const auto v = openWithSmallItem();
  page()->rightButton1Tapped();
  ASSERT_FALSE(store()->textToolEnableSnap());
  const uint64_t ticks = haptics();
  // The same 2.9 point gap that snaps in the previous test; here it has to remain, with no haptic.
  dragAfterIgnoredMoves({{2.9 - leftGap(), 0}});
  EXPECT_NEAR(leftGap(), 2.9, 1e-3);
  EXPECT_EQ(haptics(), ticks);

  // Snapping on, nothing selected: the hidden item, 1 point off the centre
  // lines, stays where it is.
  page()->rightButton1Tapped();
  v->invokeShapeAccepted();
  const auto hidden = v->getCurrentTextData();
  const Point centre = selectedCentre();
  // The one point shift is made in view points and converted back, because the item stores its
  // centre in layer coordinates.
  hidden->setCenter(*KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(
      {centre.x + 1, centre.y + 1}));
  const Point before = hidden->center();
  // Twelve points make eleven moves, so six are left after the five ignored ones: enough to show
  // that it is the missing selection that keeps the item still.
  std::vector<Point> path(12, Point{20, 20});
  for (size_t i = 0; i < path.size(); ++i) path[i].x += double(i);
  dragThrough(path);
  EXPECT_EQ(hidden->center(), before);
  EXPECT_EQ(haptics(), ticks);
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolGesturesTest, PinchStepsMultiplyAndNeverScaleToZeroRotationTurnsAndPanMoves) {
  const auto v = openWithSmallItem();
  const auto pinch = v->pinchRecognizer();
  const auto rotation = v->rotationRecognizer();
  const auto pan = v->panRecognizer();
  ASSERT_TRUE(pinch && rotation && pan);
  const double start = v->getCurrentTextData()->scale();
  // Calls the view's handler directly, with no touches. The handler reads state and scale from the
  // recognizer, so both are set before the call.
  const auto pinchStep = [&](GestureState state, double s) {
    pinch->applyState(state);
    pinch->setScale(s);
    v->scale(*pinch);
  };
  pinchStep(GestureState::Began, 1);
  pinchStep(GestureState::Changed, 1.5);
  pinchStep(GestureState::Changed, 2);
  // Each step multiplies by 1 plus the change in the recognizer's scale: 1 to 1.5 gives 1.5, and
  // 1.5 to 2 gives 1.5 again, so 2.25 in all and not 2.
  EXPECT_NEAR(v->getCurrentTextData()->scale(), start * 2.25, 1e-9);
  // From 2 to 0.5 the change is -1.5, which by the same rule would give a factor of -0.5; the
  // scale must stay above zero all the same.
  pinchStep(GestureState::Changed, 0.5);
  EXPECT_GT(v->getCurrentTextData()->scale(), 0) << "a fall of 1.5 in one step";
  EXPECT_TRUE(std::isfinite(v->getCurrentTextData()->center().x));
  const size_t records = v->undoQueue().size();
  pinchStep(GestureState::Ended, 0.5);
  EXPECT_EQ(v->undoQueue().size(), records + 1);
  EXPECT_EQ(v->touchCount(), 0);

  rotation->applyState(GestureState::Began);
  rotation->setRotation(0);
  v->rotate(*rotation);
  rotation->applyState(GestureState::Changed);
  rotation->setRotation(0.5);
  v->rotate(*rotation);
  EXPECT_NEAR(v->getCurrentTextData()->angle(), 0.5, 1e-6);
  // A cancelled gesture has to bring the touch count back to zero just as an ended one does.
  rotation->applyState(GestureState::Cancelled);
  v->rotate(*rotation);
  EXPECT_EQ(v->touchCount(), 0);

  const Point before = selectedCentre();
  pan->applyState(GestureState::Began);
  pan->setTranslationInView({0, 0}, v.get());
  v->move(*pan);
  pan->applyState(GestureState::Changed);
  // Unlike a one-finger touch, the pan has no ignored moves: its first change already moves the
  // item by the full translation.
  pan->setTranslationInView({12, -7}, v.get());
  v->move(*pan);
  EXPECT_NEAR(selectedCentre().x, before.x + 12, 1e-3);
  EXPECT_NEAR(selectedCentre().y, before.y - 7, 1e-3);
  pan->applyState(GestureState::Ended);
  v->move(*pan);
  EXPECT_EQ(v->touchCount(), 0);
  page()->toolbarCancel();
  settle();
}
