/*
 * Checks two ways of seeing touches: an observer that is told about new touches before they are
 * dispatched, and a touch view that decides whether a touch stops at it or falls through. The
 * observer compares new touches with its list of views and reports inside or outside to its
 * delegate, after which the event goes on to the view below. The delegate and that view write to
 * the same log, so its order shows which came first. Observers are registered weakly, so the
 * fixture's pointer is what keeps one working.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKitScreenTest.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZAppData.h"
#include "platform/ui/Application.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/KPTouchObserverDelegate.h"
#include "uikit/oZTouchView.h"
#include "uikit/oZTouchViewDelegate.h"

using plat::Point;

namespace {

using Log = std::vector<std::string>;

// Writes the name of the view into the log, so a test can tell which of the observed views was
// hit.
struct RecordingPopup : KPTouchObserverDelegate {
  explicit RecordingPopup(Log& into) : log(into) {}
  void touchedOutside(KPTouchObserver&) override { log.push_back("outside"); }
  void touchedInsideOnView(KPTouchObserver&, plat::ui::View& view) override {
    log.push_back("inside " + view.accessibilityIdentifier());
  }
  Log& log;
};

// A view under the popup that notes when the dispatch reaches it.
class RecordingView : public plat::ui::View {
 public:
  // Called once per event however many fingers it brings, so two fingers landing together log a
  // single entry.
  void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    log_.push_back("dispatched");
  }

 protected:
  RecordingView(plat::Rect frame, Log& log) : View(frame), log_(log) {}

 private:
  Log& log_;
};

class TouchObserverTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    // The lambda holds the state by shared pointer, so it lives as long as the application may ask
    // for it.
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    // Covers the whole screen and is added before the panel and the swatch, so it lies beneath
    // them and gets the touches they let through.
    screen->view()->addSubview(plat::ui::View::make<RecordingView>(screen->view()->bounds(), log));
    panel = addView("panel", {20, 20, 100, 100});
    swatch = addView("swatch", {200, 400, 50, 50});
    observer = KPTouchObserver::create();
    observer->setDelegate(popup);
    observer->addObserveView(panel);
    observer->addObserveView(swatch);
  }

  void TearDown() override {
    // Goes before the base tears down, in the reverse order of SetUp.
    application.reset();
    UIKitScreenTest::TearDown();
  }

  // Views of the popup; touches on them pass through to the view below.
  std::shared_ptr<plat::ui::View> addView(const std::string& name, plat::Rect frame) {
    auto view = plat::ui::View::make<plat::ui::View>(frame);
    view->setAccessibilityIdentifier(name);
    // A touch here is dispatched to the view below and yet reported as inside, so the observer
    // does not depend on which view receives the touch.
    view->setUserInteractionEnabled(false);
    screen->view()->addSubview(view);
    return view;
  }

  // Declared ahead of popup, which is built with a reference to it; members are initialised in the
  // order they are declared.
  Log log;
  std::unique_ptr<KPApplication> application;
  std::shared_ptr<plat::ui::View> panel;
  std::shared_ptr<plat::ui::View> swatch;
  std::shared_ptr<RecordingPopup> popup = std::make_shared<RecordingPopup>(log);
  std::shared_ptr<KPTouchObserver> observer;
};

TEST_F(TouchObserverTest, NewTouchesAreJudgedInsideOrOutsideBeforeDispatch) {
  // One event gives one report. A single finger inside is enough for an inside report, wherever it
  // comes in the order, and outside is reported only when no finger is inside.
  struct Case {
    const char* name;
    std::vector<Point> fingers;
    Log expected;
  };
  const Case cases[] = {
      {"inside the panel", {{50, 50}}, {"inside panel", "dispatched"}},
      {"inside the second view", {{210, 440}}, {"inside swatch", "dispatched"}},
      {"outside", {{300, 50}}, {"outside", "dispatched"}},
      {"outside, then inside", {{300, 50}, {30, 30}}, {"inside panel", "dispatched"}},
      {"inside, then outside", {{30, 30}, {300, 50}}, {"inside panel", "dispatched"}},
      {"two outside", {{300, 50}, {300, 600}}, {"outside", "dispatched"}},
  };
  for (const Case& c : cases) {
    log.clear();
    const auto ids = driver->touchesDown(c.fingers);
    EXPECT_EQ(log, c.expected) << c.name;
    log.clear();
    std::map<int, Point> moves;
    // The point (5, 5) is outside both views, so a move that was judged would log an outside
    // report.
    for (int id : ids) moves[id] = {5, 5};
    driver->touchesMove(moves);
    driver->touchesUp(ids);
    EXPECT_TRUE(log.empty()) << c.name << ": only new touches are judged";
  }
}

TEST_F(TouchObserverTest, ObservationEndsWithTheListOrTheObserver) {
  observer->addObserveView(panel);  // listed twice
  // The list is panel, swatch, panel. Removing the first match leaves swatch, panel, so the panel
  // is still observed and is now last.
  observer->removeObserverView(panel.get());
  ASSERT_EQ(observer->observedViews().size(), 2u);
  EXPECT_EQ(observer->observedViews().back(), panel) << "only the first entry goes";
  observer->removeObserverView(panel.get());
  observer->removeObserverView(swatch.get());
  driver->touchUp(driver->touchDown({300, 50}));
  // With no views listed the touch does not count as outside either; it is only dispatched.
  EXPECT_EQ(log, (Log{"dispatched"})) << "an empty list reports nothing";

  observer->addObserveView(panel);
  observer.reset();  // the registry holds it weakly
  log.clear();
  driver->touchUp(driver->touchDown({300, 50}));
  EXPECT_EQ(log, (Log{"dispatched"}));
  // The count shows that the expired observer no longer takes up a place in the registry.
  EXPECT_EQ(oZAppData::getAppData()->numberOfTouchEventObservers(), 0u);
}

struct RecordingTouchViewDelegate : oZTouchViewDelegate {
  void touchViewTouched(oZTouchView&) override { calls.push_back("touched"); }
  void viewTouchedPointWithEvent(bool inside, Point point, const plat::ui::Event*) override {
    calls.push_back(std::string(inside ? "in " : "out ") + std::to_string(static_cast<int>(point.x)));
  }
  bool handlesShouldCaptureEventAtPoint() const override { return capture.has_value(); }
  // Reads the optional without a check, so it may be called only after
  // handlesShouldCaptureEventAtPoint has returned true.
  bool shouldCaptureEventAtPoint(const plat::ui::Event*, Point) override { return *capture; }
  // Empty means that this delegate does not answer the capture question; a value is the answer it
  // gives.
  std::optional<bool> capture;
  Log calls;
};

TEST_F(TouchObserverTest, ATouchViewLetsTouchesFallThroughAsItsDelegateDecides) {
  const auto backdrop = plat::ui::View::make<oZTouchView>(plat::Rect{0, 0, 200, 200});
  const auto delegate = std::make_shared<RecordingTouchViewDelegate>();
  backdrop->setDelegate(delegate);
  screen->view()->addSubview(backdrop);
  // With both views taken off the list the observer stays silent, so the log holds nothing but
  // dispatches.
  observer->removeObserverView(panel.get());
  observer->removeObserverView(swatch.get());

  driver->touchUp(driver->touchDown({50, 50}));
  // By default the touch view reports the point, then the touch, and keeps the event from the view
  // below.
  EXPECT_EQ(delegate->calls, (Log{"in 50", "touched"}));
  EXPECT_TRUE(log.empty());

  delegate->calls.clear();
  // When passing on, the delegate still hears about the point but not about a touch, and the view
  // below gets the event.
  backdrop->setPassOnTouchEvent(true);
  driver->touchUp(driver->touchDown({60, 50}));
  EXPECT_EQ(delegate->calls, (Log{"in 60"}));
  EXPECT_EQ(log, (Log{"dispatched"}));
  // The view is 200 wide, so x = 250 is outside. The question alone is enough for a report,
  // without any touch.
  EXPECT_FALSE(backdrop->pointInsideWithEvent({250, 10}, nullptr));
  EXPECT_EQ(delegate->calls.back(), "out 250");

  delegate->calls.clear();
  delegate->capture = true;
  backdrop->setPassOnTouchEvent(false);
  // The delegate's answer overrides the bounds both ways: true accepts a point outside them, and
  // false below refuses one inside.
  EXPECT_TRUE(backdrop->pointInsideWithEvent({250, 10}, nullptr));
  delegate->capture = false;
  EXPECT_FALSE(backdrop->pointInsideWithEvent({50, 10}, nullptr));
  EXPECT_TRUE(delegate->calls.empty()) << "the capture answer alone decides";
}

}  // namespace
