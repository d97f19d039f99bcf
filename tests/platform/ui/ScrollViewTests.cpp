/*
 * Drives a scroll view in a headless window with scripted drags and pinches, then advances the
 * driver's clock so that gliding, springing back and animation can play out. A recording delegate
 * hears what the view reports, and the tests compare its log with the offset, zoom scale and
 * content size that the view ends with. Checks made before the clock moves see the state right
 * after the gesture, and those made after it see the state at rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

using namespace plat;
using namespace plat::ui;

namespace {

class RecordingScrollDelegate : public ScrollViewDelegate {
 public:
  std::vector<std::string> calls;
  std::shared_ptr<View> zoomView;
  // Lowest vertical offset seen so far. It starts far above any real offset so that the first
  // scroll replaces it, and it still shows how far a bounce went after the view has sprung back.
  double minimumY = 1e9;

  // Folds a run of equal calls into one entry, because the number of scroll calls depends on the
  // frames and steps. Three scrolls, an endDrag and another scroll become scroll, endDrag, scroll.
  void note(const std::string& call) {
    if (calls.empty() || calls.back() != call) calls.push_back(call);
  }
  void scrollViewDidScroll(ScrollView& view) override {
    note("scroll");
    minimumY = std::min(minimumY, view.contentOffset().y);
  }
  void scrollViewWillBeginDragging(ScrollView&) override { note("beginDrag"); }
  // The target offset is left as it came, so the view's own choice of resting point stands.
  void scrollViewWillEndDraggingWithVelocityTargetContentOffset(ScrollView&, Point, Point&) override {
    note("willEndDrag");
  }
  void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) override {
    note(decelerate ? "endDrag+decelerate" : "endDrag");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { note("beginDecelerate"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { note("endDecelerate"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { note("endAnimation"); }
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
  void scrollViewDidEndZoomingWithViewAtScale(ScrollView&, View*, double) override { note("endZoom"); }
};

class ScrollViewTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {400, 400}}};
  // The view sits at the window's origin, so the touch points in the tests are the same in window
  // and view coordinates.
  std::shared_ptr<ScrollView> scroll = View::make<ScrollView>(Rect{0, 0, 200, 200});
  std::shared_ptr<RecordingScrollDelegate> delegate = std::make_shared<RecordingScrollDelegate>();

  void SetUp() override {
    driver.window().addSubview(scroll);
    // Content 1000 points tall in a 200-point view can scroll from 0 to 800.
    scroll->setContentSize({200, 1000});
    scroll->setDelegate(delegate);
  }
};

TEST_F(ScrollViewTest, FlickGlidesToRestInsideTheContentWithDelegateCallsInOrder) {
  // The finger travels 160 points up in only four steps, which leaves enough speed at release for
  // a glide. The offset may fall up to 10 points short of that travel.
  driver.drag({{100, 180}, {100, 20}}, 4);
  const double afterDrag = scroll->contentOffset().y;
  EXPECT_GE(afterDrag, 150);
  EXPECT_TRUE(scroll->isDecelerating());
  driver.advance(5);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_GT(scroll->contentOffset().y, afterDrag);
  EXPECT_LE(scroll->contentOffset().y, 800);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"beginDrag", "scroll", "willEndDrag", "endDrag+decelerate",
                                      "beginDecelerate", "scroll", "endDecelerate"}));
  EXPECT_TRUE(scroll->verticalScrollIndicator()->isHidden());
}

TEST_F(ScrollViewTest, DragPastTheEdgeRubberBandsAndSpringsBack) {
  // The top inset of 10 moves the resting offset at the upper edge from 0 to -10.
  scroll->setContentInset({10, 0, 0, 0});
  driver.drag({{100, 20}, {100, 120}}, 10);
  // The drag past the top shows half its length (less the pan's start-up slop).
  EXPECT_LT(delegate->minimumY, -50);
  // A pull of 100 points shows as 50 at most, so the offset may go from -10 down to -60 and no
  // further.
  EXPECT_GE(delegate->minimumY, -10 - 50);
  driver.advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -10);

  scroll->setBounces(false);
  // Clears the low mark left by the bounce above, which would otherwise fail the check for the
  // drag without bouncing.
  delegate->minimumY = 0;
  driver.drag({{100, 20}, {100, 120}}, 10);
  EXPECT_GE(delegate->minimumY, -10);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -10);
}

TEST_F(ScrollViewTest, PagingSettlesOnPageBoundaries) {
  // Five pages of 200 points side by side. The content is as tall as the view, so it has no room
  // to scroll vertically.
  scroll->setContentSize({1000, 200});
  scroll->setPagingEnabled(true);
  struct Case {
    std::vector<Point> path;
    int steps;
    double page;
  };
  // A slow short drag falls back; a slow long one passes half; a quick short flick turns the page.
  for (const Case& c : {Case{{{150, 100}, {90, 100}}, 30, 0}, Case{{{150, 100}, {30, 100}}, 30, 1},
                        Case{{{150, 100}, {110, 100}}, 2, 1}}) {
    scroll->setContentOffset({0, 0});
    // Half a page is 100 points: 60 points in 30 steps stay on page 0 and 120 points reach page 1.
    // The last case moves only 40 points, but in two steps, so its speed turns the page.
    driver.drag(c.path, c.steps);
    driver.advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, c.page * 200) << c.steps;
  }
}

TEST_F(ScrollViewTest, AnimatedOffsetAndZoomReportTheirEnd) {
  std::vector<double> seen;
  scroll->setContentOffsetAnimated({0, 300}, true);
  for (int frame = 0; frame < 30; ++frame) {
    driver.advance(HeadlessDriver::kFrame);
    seen.push_back(scroll->contentOffset().y);
  }
  EXPECT_DOUBLE_EQ(seen.back(), 300);
  // After one frame the offset has to lie strictly between start and target, which a jump straight
  // to 300 would fail.
  EXPECT_GT(seen.front(), 0);
  EXPECT_LT(seen.front(), 300);
  EXPECT_EQ(delegate->calls.back(), "endAnimation");

  auto image = View::make<View>(Rect{0, 0, 200, 100});
  scroll->addSubview(image);
  delegate->zoomView = image;
  scroll->setMinimumZoomScale(0.5);
  scroll->setMaximumZoomScale(4);
  scroll->setZoomScale(10);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
  // The content size now follows the zoomed view, 200 by 100 times 4, and no longer the 200 by
  // 1000 given in the set-up.
  EXPECT_EQ(scroll->contentSize(), (Size{800, 400}));

  // The first animation already logged an endAnimation, so the log is emptied to make the checks
  // below speak for the zoom alone.
  delegate->calls.clear();
  // A 50-point square at (100, 50) fills the 200-point view at scale 4.
  scroll->zoomToRectAnimated({100, 50, 50, 50}, true);
  driver.advance(0.5);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
  // The corner of the square, (100, 50), times 4 gives the offset (400, 200). That is also the
  // lowest the content can go, since 400 less the view's 200 is 200.
  EXPECT_EQ(scroll->contentOffset(), (Point{400, 200}));
  EXPECT_EQ(image->frame(), (Rect{0, 0, 800, 400}));
  EXPECT_EQ(delegate->calls.back(), "endAnimation");
  EXPECT_NE(std::find(delegate->calls.begin(), delegate->calls.end(), "endZoom"), delegate->calls.end());
}

TEST_F(ScrollViewTest, PinchZoomsAboutTheFingersAndSettlesWithinLimits) {
  auto image = View::make<View>(Rect{0, 0, 200, 200});
  scroll->addSubview(image);
  scroll->setContentSize({200, 200});
  delegate->zoomView = image;
  scroll->setMaximumZoomScale(3);
  driver.pinch({50, 50}, 40, 80);
  // The content point under the fingers stays under them.
  EXPECT_NEAR(scroll->zoomScale(), 2, 0.05);
  // The fingers' midpoint was over content x = 50. At scale 2 that point lies at 100, so an offset
  // of 50 keeps it under them; the measured scale is used because it may differ slightly from 2.
  EXPECT_NEAR(scroll->contentOffset().x, 50 * scroll->zoomScale() - 50, 1);
  // Spreading tenfold from about 2 asks for far more than the limit of 3, and the half second
  // after it lets the scale settle back.
  driver.pinch({100, 100}, 20, 200);
  driver.advance(0.5);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
}

}  // namespace
