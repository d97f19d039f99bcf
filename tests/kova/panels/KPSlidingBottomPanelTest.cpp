/*
 * Drags and button taps move a panel down out of its container, and the tests check its offset,
 * its closing hooks and the app-wide freeze on touches. The hooks are counted by a small subclass,
 * so a doubled or lost call shows as a wrong number. A close begins at once but is reported only
 * when the slide has ended and the main queue has run, so the tests advance the clock first and
 * then drain the queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "kova/panels/KPSlidingBottomPanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "uikit/oZAppCoverView.h"

namespace {

using kovatest::PanelHost;
using plat::Point;
using plat::Rect;

class RecordingPanel : public KPSlidingBottomPanel {
 public:
  int willClose = 0;
  int didClose = 0;

 protected:
  // The constructor is protected because view controllers are created through
  // ViewController::make.
  RecordingPanel() = default;
  void panelWillClose() override { ++willClose; }
  void panelDidClose() override { ++didClose; }
};

class SlidingBottomPanelTest : public kovatest::KovaPanelsTest {
 protected:
  void SetUp() override {
    KovaPanelsTest::SetUp();
    panel = plat::ui::ViewController::make<RecordingPanel>();
    present(panel);
  }

  double height() const { return panel->view()->bounds().height(); }
  // The panel moves by its transform and not its frame: 0 is its resting place, and height() is
  // fully slid out.
  double offset() const { return panel->view()->transform().ty; }
  // A point on the panel's background, in the window.
  Point grabPoint() const { return host->bottomContainer->convertPointToView({40, 30}, nullptr); }

  // A one-finger drag down through the given fractions of the panel's
  // height, ending with the finger lifted or the touch cancelled.
  void dragThrough(const std::vector<double>& fractions, bool cancel = false) {
    const Point start = grabPoint();
    const int finger = driver->touchDown(start);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    // A small first move gets the pan under way. The fractions that follow are still measured from
    // the touch-down point and not from here.
    driver->touchMove(finger, {start.x, start.y + 15});
    for (const double fraction : fractions) {
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      // Each fraction is a position, not a step: {0.5, 0.1} goes down to half the height and back
      // up to a tenth.
      driver->touchMove(finger, {start.x, start.y + fraction * height()});
    }
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    if (cancel) {
      driver->touchCancel(finger);
    } else {
      driver->touchUp(finger);
    }
  }

  std::shared_ptr<RecordingPanel> panel;
};

TEST_F(SlidingBottomPanelTest, ItsViewsSitWhereTheLayoutTablePutsThem) {
  EXPECT_EQ(panel->view()->frame(), host->bottomContainer->bounds());
  EXPECT_EQ(panel->view()->backgroundColor(), (plat::graphics::Color{0.12, 0.12, 0.12, 1}));
  const double w = panel->view()->bounds().width();
  EXPECT_EQ(panel->topBar()->frame(), (Rect{(w - 150) / 2, 5, 150, 3}));
  EXPECT_EQ(panel->topBar()->cornerRadius(), 1.5);
  EXPECT_EQ(panel->titleLabel()->frame(), (Rect{0, 80, w, 30}));
  // Half of 105 is 52.5, so the button is centred at any width.
  EXPECT_EQ(panel->closeButton()->frame(), (Rect{w / 2 - 52.5, 80, 105, 52}));
  EXPECT_EQ(panel->closeButton()->contentEdgeInsets(), (plat::ui::EdgeInsets{17, 30, 0, 30}));
  EXPECT_TRUE(panel->closeButton()->currentImage()) << "the close image is a resource";
  const auto& order = panel->view()->subviews();
  ASSERT_GE(order.size(), 3u);
  // The title and the close button both start at y 80 and overlap; the button comes later in the
  // order and so lies in front.
  EXPECT_EQ(order[0], panel->topBar());
  EXPECT_EQ(order[1], panel->titleLabel());
  EXPECT_EQ(order[2], panel->closeButton());
  EXPECT_EQ(panel->panGestureRecognizer()->maximumNumberOfTouches(), 1u);

  panel->setTitle("Mask");
  EXPECT_EQ(panel->titleLabel()->text(), "MASK");
  EXPECT_EQ(panel->title(), "Mask");
  // A missing title clears the label instead of leaving the old text.
  panel->setTitle(std::nullopt);
  EXPECT_EQ(panel->titleLabel()->text(), "");
}

TEST_F(SlidingBottomPanelTest, ADragClosesOnlyWhenItsLastChangeWentPastOneFifth) {
  struct Case {
    const char* name;
    std::vector<double> fractions;
    bool cancel;
    bool closes;
  };
  const Case cases[] = {
      {"exactly a fifth", {0.2}, false, false},    {"just past a fifth", {0.21}, false, true},
      {"past and back", {0.5, 0.1}, false, false}, {"cancelled past a fifth", {0.5}, true, false},
      {"upwards", {-0.3}, false, false},           {"beyond the height", {1.6}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that closed leaves the panel one height down, so the transform and both counters
    // start afresh for the next.
    panel->view()->setTransform(plat::AffineTransform::identity());
    panel->willClose = panel->didClose = 0;
    const std::vector<double>& fractions = c.fractions;
    dragThrough(c.fractions, c.cancel);
    EXPECT_EQ(panel->willClose, 1) << "every drag start";
    // The limit itself does not count: 0.2 gives false and 0.21 true. The cancelled drag at 0.5
    // also gives true, yet it must not close, so the flag alone does not decide.
    EXPECT_EQ(panel->shouldFinish(), fractions.back() > 0.2 + 1e-9) << "decided on the last change";
    if (fractions.back() > 1) {
      EXPECT_EQ(offset(), height()) << "never more than one height down";
    }
    // Half a second outlasts the spring-back and the slide-out alike; the queue is drained
    // afterwards for what they post at their end.
    driver->advance(0.5);
    runMainQueue();
    EXPECT_EQ(panel->willClose, 1) << "nothing more for the spring-back or the slide-out";
    EXPECT_EQ(panel->didClose, c.closes ? 1 : 0);
    EXPECT_EQ(offset(), c.closes ? height() : 0);
    EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  }
}

TEST_F(SlidingBottomPanelTest, ThePanelFollowsTheFingerDownOnly) {
  const Point start = grabPoint();
  const int finger = driver->touchDown(start);
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  driver->touchMove(finger, {start.x, start.y + 15});
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  driver->touchMove(finger, {start.x, start.y + 0.3 * height()});
  // The expected fraction goes through float, where 0.3 becomes about 0.30000001; a double 0.3
  // would differ by more than this comparison allows.
  EXPECT_DOUBLE_EQ(offset(), static_cast<float>(0.3) * height());
  EXPECT_TRUE(panel->shouldFinish());
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  screenshot("panel_dragged_30_percent");
  // Above the starting point the offset stops at 0, and the earlier 0.3 no longer counts, so
  // lifting the finger closes nothing.
  driver->touchMove(finger, {start.x, start.y - 40});
  EXPECT_EQ(offset(), 0);
  EXPECT_FALSE(panel->shouldFinish());
  driver->touchUp(finger);
  driver->advance(0.5);
  EXPECT_EQ(panel->didClose, 0);
}

TEST_F(SlidingBottomPanelTest, TheCloseButtonSlidesThePanelOutWithTouchesSwallowedMeanwhile) {
  quickTap(*panel->closeButton());
  EXPECT_EQ(panel->willClose, 1);
  // The freeze is checked only after the queue has run, whereas panelWillClose was already counted
  // straight after the tap.
  runMainQueue();
  EXPECT_TRUE(oZAppCoverView::isUIFrozen());
  driver->advance(0.05);
  EXPECT_GT(panel->view()->presentationTransform().ty, 0);
  EXPECT_LT(panel->view()->presentationTransform().ty, height());
  quickTap(*panel->closeButton());
  EXPECT_EQ(panel->willClose, 1) << "the tap during the slide-out reached nothing";
  EXPECT_EQ(panel->didClose, 0);
  driver->advance(KPSlidingBottomPanel::kSlideOutDuration);
  runMainQueue();
  EXPECT_EQ(panel->didClose, 1);
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  EXPECT_EQ(offset(), height()) << "the panel keeps its downward transform";
}

TEST_F(SlidingBottomPanelTest, AnInterruptedSlideOutStillUnfreezesAndReportsTheClose) {
  panel->slideOutPanel();
  runMainQueue();
  ASSERT_TRUE(oZAppCoverView::isUIFrozen());
  driver->advance(0.05);
  // Removing the animations ends the slide early. The completion still has to do its work, or
  // touches would stay swallowed across the app.
  plat::ui::ViewAnimator::removeAllAnimations(*panel->view());
  runMainQueue();
  EXPECT_EQ(panel->didClose, 1);
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
}

}  // namespace
