/*
 * Sends simulated fingers through a headless window and checks what views and application hooks
 * learn about them. A recording view copies the state of each touch it is handed, in its own
 * coordinates, and the tests compare those copies with the expected sequence. The hook sees whole
 * events, including fingers that did not change, which is how the second test tells the two paths
 * apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Touch.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Values taken at the moment of delivery, so later changes to the touch cannot alter them.
struct Seen {
  TouchPhase phase;
  Point location;
  Point previous;
  int tapCount;
  double timestamp;
};

// Records every touch it is given, in its own coordinates.
class TouchRecorder : public View {
 protected:
  using View::View;
  // Declared here to make it protected; the implicit default constructor would be public.
  TouchRecorder() = default;

 public:
  std::vector<Seen> seen;
  void touchesBeganWithEvent(const TouchList& touches, const Event& event) override { note(touches, event); }
  void touchesMovedWithEvent(const TouchList& touches, const Event& event) override { note(touches, event); }
  void touchesEndedWithEvent(const TouchList& touches, const Event& event) override { note(touches, event); }
  void touchesCancelledWithEvent(const TouchList& touches, const Event& event) override {
    note(touches, event);
  }

 private:
  // All four handlers end here, and the stored phase tells them apart.
  void note(const TouchList& touches, const Event& event) {
    for (const auto& touch : touches) {
      EXPECT_EQ(touch->view().get(), this);
      // Holds because each test has one recorder and puts its fingers inside it.
      EXPECT_EQ(event.touchesForView(this).size(), event.allTouches().size());
      seen.push_back({touch->phase(), touch->locationInView(this), touch->previousLocationInView(this),
                      touch->tapCount(), touch->timestamp()});
    }
  }
};

}  // namespace

TEST(Touches, CarryPhasesLocationsPreviousLocationsTapCountsAndTimes) {
  HeadlessDriver driver({.size = {300, 300}});
  auto view = View::make<TouchRecorder>(Rect{100, 100, 100, 100});
  driver.window().addSubview(view);

  const int id = driver.touchDown({110, 120}, 2);
  driver.advance(0.1);
  driver.touchMove(id, {130, 150});
  driver.advance(0.1);
  driver.touchUp(id);

  ASSERT_EQ(view->seen.size(), 3u);
  const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended};
  // Window points less the view's origin at (100, 100): (110, 120) becomes (10, 20).
  const Point locations[] = {{10, 20}, {30, 50}, {30, 50}};
  // A new touch has its own location as the previous one. Lifting without moving repeats the last
  // location, (30, 50).
  const Point previous[] = {{10, 20}, {10, 20}, {30, 50}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view->seen[i].phase, phases[i]);
    EXPECT_EQ(view->seen[i].location, locations[i]);
    EXPECT_EQ(view->seen[i].previous, previous[i]);
    EXPECT_EQ(view->seen[i].tapCount, 2);
    EXPECT_NEAR(view->seen[i].timestamp, 0.1 * static_cast<double>(i), 1e-9);
  }
}

TEST(Touches, SecondFingerMakesTheFirstStationaryAndObjectsRideAlong) {
  HeadlessDriver driver({.size = {300, 300}});
  auto view = View::make<TouchRecorder>(Rect{0, 0, 300, 300});
  driver.window().addSubview(view);
  std::vector<TouchPhase> hookPhases;
  std::shared_ptr<Touch> first;
  Application::shared().addEventHook([&](const Event& event) {
    // The hook runs during touchDown, so the touch is there for setAttachment right after. Holding
    // it also keeps it alive once the finger is up.
    if (!first) first = event.allTouches().front();
    for (const auto& touch : event.allTouches()) hookPhases.push_back(touch->phase());
  });

  const int a = driver.touchDown({10, 10});
  first->setAttachment("stroke", std::string("brush-7"));
  const int b = driver.touchDown({50, 50});
  // Both fingers lift in one event, so neither is reported as stationary while the other ends.
  driver.touchesUp({a, b});

  EXPECT_EQ(hookPhases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Began,
                                                 TouchPhase::Ended, TouchPhase::Ended}));
  // Stationary touches are not handed to views.
  EXPECT_EQ(view->seen.size(), 4u);
  const std::any* attached = first->attachment("stroke");
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(std::any_cast<std::string>(*attached), "brush-7");
  EXPECT_EQ(first->attachment("other"), nullptr);
}
