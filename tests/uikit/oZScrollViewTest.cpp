/*
 * Tests a scroll view that centres small children, recognises a fitted zoom, hands touches on to
 * the views around it and zooms on a double tap. The fixture nests it in two recording views,
 * inner as its superview and outer around that, so the counters tell which of them a touch
 * reached. Touches are given in window coordinates and have to land inside the frame from 100 to
 * 300 on both axes. The zoom tests also need a delegate that names the child as the view to zoom.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Event.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZScrollView.h"

using plat::Point;
using plat::Rect;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

// Counts the touch calls it receives by phase, and passes none on.
class RecordingView : public View {
 public:
  void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    ++calls["began"];
  }
  void touchesMovedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    ++calls["moved"];
  }
  void touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    ++calls["ended"];
  }
  void touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    ++calls["cancelled"];
  }
  // A phase that was never heard reads as 0, because operator[] creates the missing entry.
  std::map<std::string, int> calls;

 protected:
  using View::View;
  RecordingView() = default;
};

// Looks up the child at each call, so it stays right after setChildView. The cast holds only for
// an oZScrollView, so this delegate must not be given to a plain ScrollView.
class ZoomChild : public plat::ui::ScrollViewDelegate {
 public:
  std::shared_ptr<View> viewForZoomingInScrollView(plat::ui::ScrollView& scroll) override {
    return static_cast<oZScrollView&>(scroll).childView();
  }
};

class oZScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen->view()->addSubview(outer);
    outer->addSubview(inner);
    inner->addSubview(scroll);
    driver.window().setRootViewController(screen);
    driver.advance(0.1);
  }

  HeadlessDriver driver{{.size = {400, 400}}};
  std::shared_ptr<plat::ui::ViewController> screen = plat::ui::ViewController::make();
  std::shared_ptr<RecordingView> outer = View::make<RecordingView>(Rect{0, 0, 400, 400});
  std::shared_ptr<RecordingView> inner = View::make<RecordingView>(Rect{0, 0, 400, 400});
  std::shared_ptr<oZScrollView> scroll = View::make<oZScrollView>(Rect{100, 100, 200, 200});
};

}  // namespace

TEST_F(oZScrollViewTest, ASmallChildStaysCentredAndALargeOneScrolls) {
  struct Case {
    double side;
    float zoomScale2;
    Point expected;
  };
  // A centred child has the offset (side - 200) / 2 whatever was asked for: 50 gives -75. The 250
  // child at 1.5 is centred too, at 25, although it is larger than the view. The 400 child at 1
  // scrolls and keeps the requested 10.
  const std::vector<Case> cases{
      {50, 1, {-75, -75}}, {400, 1, {10, 10}}, {250, 1.5f, {25, 25}}, {200, 1, {0, 0}}};
  for (const auto& c : cases) {
    scroll->setChildView(View::make<View>(Rect{0, 0, c.side, c.side}));
    scroll->setZoomScale2(c.zoomScale2);
    scroll->setContentOffset({10, 10});
    EXPECT_EQ(scroll->contentOffset(), c.expected) << c.side;
  }
  // A pan of the small child cannot move it off centre either.
  scroll->setChildView(View::make<View>(Rect{0, 0, 50, 50}));
  scroll->setZoomScale2(1);
  // The animated setter is a second way to move the content and has to keep the same centring.
  scroll->setContentOffsetAnimated({30, 0}, false);
  EXPECT_EQ(scroll->contentOffset(), (Point{-75, -75}));
}

TEST_F(oZScrollViewTest, SettingTheSameChildAgainKeepsTheOffset) {
  auto child = View::make<View>(Rect{0, 0, 500, 500});
  scroll->setChildView(child);
  // Within range for a 500 child in a 200 view, so the offset is kept as given.
  scroll->setContentOffset({30, 40});
  scroll->setChildView(child);
  EXPECT_EQ(scroll->contentOffset(), (Point{30, 40}));
  auto other = View::make<View>(Rect{0, 0, 500, 500});
  // A different child starts again at the origin, and the old one is taken out of the view tree.
  scroll->setChildView(other);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  EXPECT_EQ(child->superview(), nullptr);
  EXPECT_EQ(other->superview(), scroll);
}

TEST_F(oZScrollViewTest, TheFitBandIsHalfAThousandthWide) {
  auto zoomer = std::make_shared<ZoomChild>();
  scroll->setDelegate(zoomer);
  scroll->setChildView(View::make<View>(Rect{0, 0, 100, 100}));
  // The limits lie far outside the tested zooms; with a tighter range a value could be clamped
  // before it is compared.
  scroll->setMinimumZoomScale(0.1);
  scroll->setMaximumZoomScale(10);
  scroll->setZoomMultiplier(2);
  struct Case {
    double zoom;
    bool fit;
  };
  // The band lies around the multiplier of 2 and excludes its edges: 2.0004 still fits, 2.0005 no
  // longer does. A zoom of 1 is no fit here, because the multiplier sets the reference.
  for (const auto& c : std::vector<Case>{
           {2, true}, {2.0004, true}, {1.9996, true}, {2.0005, false}, {1.9995, false}, {1, false}}) {
    scroll->setZoomScale(c.zoom);
    EXPECT_EQ(scroll->isZoommedFit(), c.fit) << c.zoom;
  }
}

TEST_F(oZScrollViewTest, SingleFingerTouchesGoOnWhileTwoFingersScroll) {
  scroll->setChildView(View::make<View>(Rect{0, 0, 500, 500}));
  scroll->setPassOnTouchEvents(true);
  // The same spot is touched several times below, and none of that may turn into a zoom.
  scroll->setDisableDoubleTapZoom(true);

  // A single finger that ends leaves scrolling off; its moves reach both the
  // superview and the superview's next responder, its end only one of them.
  const int id = driver.touchDown({150, 150});
  EXPECT_EQ(inner->calls["began"], 1);
  driver.touchUp(id);
  EXPECT_FALSE(scroll->isScrollEnabled());
  // With passing to the superview off, the end skips inner and goes to outer, the next responder
  // after it.
  EXPECT_EQ(outer->calls["ended"], 1);
  EXPECT_EQ(inner->calls["ended"], 0);

  const int moving = driver.touchDown({150, 150});
  driver.touchMove(moving, {150, 140});
  EXPECT_EQ(inner->calls["moved"], 1);
  EXPECT_EQ(outer->calls["moved"], 1);
  // Changed while the finger is down: the coming end now goes to inner, and the count of outer
  // stays at 1 from the first touch.
  scroll->setPassOnToSuperview(true);
  driver.touchUp(moving);
  EXPECT_EQ(inner->calls["ended"], 1);
  EXPECT_EQ(outer->calls["ended"], 1);

  // Two fingers switch scrolling back on.
  const auto pair = driver.touchesDown({{150, 150}, {200, 200}});
  EXPECT_TRUE(scroll->isScrollEnabled());
  driver.touchesUp(pair);

  // Takes precedence over the two-finger rule, so the same pair of touches no longer enables
  // scrolling.
  scroll->setDisableScroll(true);
  const auto again = driver.touchesDown({{150, 150}, {200, 200}});
  EXPECT_FALSE(scroll->isScrollEnabled());
  driver.touchesUp(again);
}

TEST_F(oZScrollViewTest, ADoubleTapZoomsToASquareAroundItAndBackToFit) {
  auto zoomer = std::make_shared<ZoomChild>();
  scroll->setDelegate(zoomer);
  scroll->setChildView(View::make<View>(Rect{0, 0, 200, 200}));
  scroll->setMinimumZoomScale(1);
  scroll->setMaximumZoomScale(10);

  // The second argument makes this one touch count as a double tap. The point is the centre of the
  // scroll view, which spans 100 to 300.
  driver.touchUp(driver.touchDown({200, 200}, 2));
  driver.advance(0.5);
  EXPECT_NEAR(scroll->zoomScale(), 2, 1e-9);
  EXPECT_FALSE(scroll->isZoommedFit());

  driver.touchUp(driver.touchDown({200, 200}, 2));
  // The way back takes time: after 0.05 seconds the zoom still reads 2, and half a second later it
  // fits again.
  driver.advance(0.05);
  EXPECT_NEAR(scroll->zoomScale(), 2, 1e-9);
  driver.advance(0.5);
  EXPECT_TRUE(scroll->isZoommedFit());
  EXPECT_FALSE(scroll->isScrollEnabled());
  EXPECT_TRUE(scroll->isFirstResponder());
}
