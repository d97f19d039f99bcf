/*
 * Feeds mouse, wheel and finger input to a DesktopInput and checks what comes out at the far end:
 * touches logged by a view, states and measures reported by gesture recognisers, and offsets of
 * scroll views. Input goes through the fixture's TouchSynthesizer into a headless window, and time
 * moves when a test advances the driver. A pinching and a rotating recogniser sit on the view from
 * SetUp on, so a wheel turn that no scroll view takes can end as a pinch, whose final scale lands
 * in pinchScales.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Consents to a pair of recognisers running together. Without a delegate that agrees, the first
// one to begin shuts the other out, so a pan or rotation under test could stay silent while the
// pinch runs.
struct AllowBoth : GestureRecognizerDelegate {
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                           GestureRecognizer&) override {
    return true;
  }
};

class TouchCounter : public View {
 protected:
  using View::View;
  TouchCounter() = default;

 public:
  std::vector<std::string> log;
  void touchesBeganWithEvent(const TouchList& t, const Event&) override { add("began", t.size()); }
  void touchesEndedWithEvent(const TouchList& t, const Event&) override { add("ended", t.size()); }
  void touchesCancelledWithEvent(const TouchList& t, const Event&) override { add("cancelled", t.size()); }

 private:
  // Joins the kind of event with the number of touches delivered in one call, so two fingers
  // landing together read "began 2", while two landing one after the other read "began 1" twice.
  void add(const std::string& what, size_t count) { log.push_back(what + " " + std::to_string(count)); }
};

class DesktopInputTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {600, 400}}};
  // Declared before input, which is built on it: members are initialised in this order and
  // destroyed in reverse. The clock is looked up at each call, not once at construction, so touch
  // times follow the run loop's current clock.
  TouchSynthesizer touches{[] { return RunLoop::main().clock()->now(); }};
  DesktopInput input{touches, [this] { return &driver.window(); }};
  std::shared_ptr<TouchCounter> view = View::make<TouchCounter>(Rect{0, 0, 600, 400});
  std::shared_ptr<PinchGestureRecognizer> pinch = GestureRecognizer::make<PinchGestureRecognizer>();
  std::shared_ptr<RotationGestureRecognizer> rotation = GestureRecognizer::make<RotationGestureRecognizer>();
  std::shared_ptr<AllowBoth> allowBoth = std::make_shared<AllowBoth>();
  std::vector<double> pinchScales;

  void SetUp() override {
    driver.window().addSubview(view);
    // Keeps the view's touches alive when a gesture is recognised. With cancelling on, the log
    // would finish with "cancelled" where the Control-drag test expects "ended".
    pinch->setCancelsTouchesInView(false);
    rotation->setCancelsTouchesInView(false);
    pinch->setDelegate(allowBoth);
    pinch->addTarget([this](GestureRecognizer& r) {
      if (r.state() == GestureState::Ended)
        pinchScales.push_back(static_cast<PinchGestureRecognizer&>(r).scale());
    });
    view->addGestureRecognizer(pinch);
    view->addGestureRecognizer(rotation);
  }

  // A scroll view over the whole window whose content is `content` long.
  std::shared_ptr<ScrollView> addScrollView(Rect frame, Size content, View& parent) {
    auto scroll = View::make<ScrollView>(frame);
    scroll->setContentSize(content);
    parent.addSubview(scroll);
    return scroll;
  }
};

}  // namespace

TEST_F(DesktopInputTest, MouseIsOneFingerAndMovesOnlyWhileDown) {
  auto pan = GestureRecognizer::make<PanGestureRecognizer>();
  Point translation;
  pan->addTarget([&](GestureRecognizer& r) {
    translation = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
  });
  pan->setDelegate(allowBoth);
  pan->setCancelsTouchesInView(false);
  view->addGestureRecognizer(pan);
  input.mouseMove({10, 10});  // hovering: nothing
  EXPECT_TRUE(view->log.empty());
  input.mouseDown({10, 10}, MouseButton::Left, KeyModifierNone);
  input.mouseDown({30, 30}, MouseButton::Right, KeyModifierNone);  // a second button: ignored
  // The left button went down at x = 10 and the last move is at x = 60, which gives the 50
  // expected below. Had the right button's press at (30, 30) been taken, the log or the
  // translation would differ.
  for (int x = 20; x <= 60; x += 10) input.mouseMove({double(x), 10});
  input.mouseUp({60, 10}, MouseButton::Right);  // not the one that is down
  input.mouseUp({60, 10}, MouseButton::Left);
  EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));
  EXPECT_EQ(translation, (Point{50, 0}));
  EXPECT_TRUE(touches.downIds().empty());
}

TEST_F(DesktopInputTest, ControlDragPinchesAndTurnsAboutWhereItBegan) {
  double scale = 0, angle = 0;
  Point centre;
  pinch->addTarget([&](GestureRecognizer& r) {
    scale = static_cast<PinchGestureRecognizer&>(r).scale();
    if (r.state() == GestureState::Began) centre = r.locationInView(nullptr);
  });
  rotation->addTarget(
      [&](GestureRecognizer& r) { angle = static_cast<RotationGestureRecognizer&>(r).rotation(); });

  // Begun away from the window's centre (300, 200): the pinch is about (250, 150).
  const Point start{250, 150};
  input.mouseDown(start, MouseButton::Left, KeyModifierControl);
  // The pointer moves 100 to the right, from 250 to 350. The finger distance starts at one spread
  // and grows by the drag, so with a spread of 100 the scale is (100 + 100) / 100 = 2.
  for (double x = 260; x <= 350; x += 10) input.mouseMove({x, start.y});
  input.mouseUp({350, start.y}, MouseButton::Left);
  EXPECT_EQ(view->log, (std::vector<std::string>{"began 2", "ended 2"}));
  EXPECT_NEAR(scale, 2, 1e-9) << "a spread's length away doubles it";
  EXPECT_NEAR(centre.x, start.x, 1e-9);
  EXPECT_NEAR(centre.y, start.y, 1e-9);

  // A quarter turn, the pointer on a circle through the start.
  for (int i = 0; i <= 10; ++i) {
    const double a = std::numbers::pi / 2 * i / 10;
    const double r = DesktopInput::kPinchSpread;
    // The circle's centre lies r to the left of the start. At i = 0 the cosine is 1 and p is the
    // start itself, which is why the button goes down there; at i = 10 p is r left of it and r
    // below it. The distance to that centre stays r, so the drag turns the fingers without
    // spreading them.
    const Point p{start.x + r * std::cos(a) - r, start.y + r * std::sin(a)};
    if (i == 0) {
      input.mouseDown(p, MouseButton::Left, KeyModifierControl);
    } else {
      input.mouseMove(p);
    }
  }
  input.mouseUp({start.x - 100, start.y + 100}, MouseButton::Left);
  EXPECT_NEAR(angle, std::numbers::pi / 2, 1e-9);
}

TEST_F(DesktopInputTest, RightButtonIsAPressHeldLongAlreadyAndNoTap) {
  auto press = GestureRecognizer::make<LongPressGestureRecognizer>();
  auto tap = GestureRecognizer::make<TapGestureRecognizer>();
  std::vector<GestureState> pressStates;
  int taps = 0;
  press->addTarget([&](GestureRecognizer& r) { pressStates.push_back(r.state()); });
  tap->addTarget([&](GestureRecognizer&) { ++taps; });
  for (const auto& r : std::vector<std::shared_ptr<GestureRecognizer>>{press, tap}) {
    r->setDelegate(allowBoth);
    view->addGestureRecognizer(r);
  }
  const double start = driver.now();
  input.mouseDown({40, 40}, MouseButton::Right, KeyModifierNone);
  EXPECT_EQ(pressStates, std::vector<GestureState>{GestureState::Began}) << "without waiting";
  EXPECT_EQ(driver.now(), start);
  input.mouseUp({40, 40}, MouseButton::Right);
  EXPECT_EQ(pressStates, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
  EXPECT_EQ(taps, 0);

  // The left button still taps, and a press still needs its time.
  input.mouseDown({40, 40}, MouseButton::Left, KeyModifierNone);
  input.mouseUp({40, 40}, MouseButton::Left);
  // Lets time pass after the lift, so that anything still pending from the click can come out; the
  // state count has to stay at the two from the right button.
  driver.advance(0.5);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(pressStates.size(), 2u);
}

// The mouse's long press is its right button: the left one held still past
// a long press's time is still a press that drags, where a touch screen's
// finger held as long begins the long press.
TEST_F(DesktopInputTest, ALeftButtonHeldStillIsNoLongPressAndStillDrags) {
  auto press = GestureRecognizer::make<LongPressGestureRecognizer>();
  auto pan = GestureRecognizer::make<PanGestureRecognizer>();
  int pressesBegun = 0;
  std::vector<GestureState> panStates;
  double dragged = 0;
  press->addTarget([&](GestureRecognizer& r) { pressesBegun += r.state() == GestureState::Began; });
  pan->addTarget([&](GestureRecognizer& r) {
    panStates.push_back(r.state());
    dragged = pan->translationInView(view.get()).x;
  });
  // No delegate here, so the two recognisers exclude each other: a long press that began during
  // the hold would keep the pan from reporting at all.
  view->addGestureRecognizer(press);
  view->addGestureRecognizer(pan);

  input.mouseDown({100, 100}, MouseButton::Left, KeyModifierNone);
  driver.advance(press->minimumPressDuration() * 2);
  for (int step = 1; step <= 4; ++step) {
    input.mouseMove({100.0 + 50 * step, 100});
    driver.advance(0.2);
  }
  input.mouseUp({300, 100}, MouseButton::Left);
  EXPECT_EQ(pressesBegun, 0);
  ASSERT_FALSE(panStates.empty());
  EXPECT_EQ(panStates.back(), GestureState::Ended);
  // Four steps of 50 from x = 100 end at 300. The full 200 is reported, with nothing taken off for
  // the distance the pan needed to begin.
  EXPECT_DOUBLE_EQ(dragged, 200);

  input.fingerDown(1, {100, 100});
  driver.advance(press->minimumPressDuration() * 2);
  input.fingerUp(1, {100, 100});
  EXPECT_EQ(pressesBegun, 1) << "a finger held still is a long press";
}

TEST_F(DesktopInputTest, MiddleDragIsATwoFingerPan) {
  auto pan = GestureRecognizer::make<PanGestureRecognizer>();
  pan->setMinimumNumberOfTouches(2);
  Point translation;
  pan->addTarget([&](GestureRecognizer& r) {
    translation = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
  });
  pan->setDelegate(allowBoth);
  view->addGestureRecognizer(pan);
  input.mouseDown({100, 100}, MouseButton::Middle, KeyModifierNone);
  for (int step = 1; step <= 8; ++step) input.mouseMove({100.0 + 10 * step, 100.0 - 5 * step});
  input.mouseUp({180, 60}, MouseButton::Middle);
  EXPECT_EQ(translation, (Point{80, -40}));
  // The pinch is free to begin alongside the pan, so both outcomes are accepted: no pinch at all,
  // or one whose scale stays at 1.
  EXPECT_TRUE(pinchScales.empty() || std::abs(pinchScales.back() - 1) < 1e-9) << "the fingers keep apart";
}

TEST_F(DesktopInputTest, WheelStepsZoomByAFixedFactorAboutThePointer) {
  // Each step is a factor of 1.1, with the sign choosing the direction: 2 gives 1.1 * 1.1 = 1.21
  // and -1 gives 1 / 1.1. Zero and NaN must produce no pinch, which is why four calls leave two
  // scales.
  input.wheel({300, 200}, {0, 2}, KeyModifierNone);
  input.wheel({300, 200}, {0, -1}, KeyModifierNone);
  input.wheel({300, 200}, {0, 0}, KeyModifierNone);
  input.wheel({300, 200}, {0, std::nan("")}, KeyModifierNone);
  ASSERT_EQ(pinchScales.size(), 2u);
  EXPECT_NEAR(pinchScales[0], 1.21, 1e-9);
  EXPECT_NEAR(pinchScales[1], 1 / 1.1, 1e-9);
}

TEST_F(DesktopInputTest, WheelScrollsTheDeepestScrollViewThatCanMoveThatWay) {
  // A tall list with a wide strip in it, over the pinching view.
  const auto list = addScrollView({0, 0, 600, 400}, {600, 1000}, *view);
  // A child of the list, so its window position moves as the list scrolls: at offset 50 it covers
  // y from 50 to 150 and still holds the pointer at y = 130, whereas at offset 600 it has gone far
  // above the window.
  const auto strip = addScrollView({0, 100, 600, 100}, {1500, 100}, *list);
  const Point overStrip{300, 130};
  struct Case {
    WheelDelta delta;
    uint32_t modifiers;
    Point list;
    Point strip;
  };
  // The offsets are those after the step, and each row starts from where the one before it ended,
  // so rows can't be reordered or dropped. One step is 40 points: -0.25 moves the list from 40 to
  // 50, and -5 sideways would take the strip from 80 to -120, which is held at 0. The list's
  // largest offset is 1000 - 400 = 600.
  const Case cases[] = {
      {{0, -1}, KeyModifierNone, {0, 40}, {0, 0}},     // down: the strip cannot, the list can
      {{0, -0.25}, KeyModifierNone, {0, 50}, {0, 0}},  // a touchpad's fine step
      {{0, -1}, KeyModifierShift, {0, 50}, {40, 0}},   // Shift turns it sideways
      {{1, 0}, KeyModifierNone, {0, 50}, {80, 0}},     // a sideways wheel
      {{-5, 0}, KeyModifierNone, {0, 50}, {0, 0}},     // held at the start
      {{0, 100}, KeyModifierNone, {0, 0}, {0, 0}},     // and at the top
      {{0, -100}, KeyModifierNone, {0, 600}, {0, 0}},  // and at the bottom
  };
  for (const Case& c : cases) {
    input.wheel(overStrip, c.delta, c.modifiers);
    EXPECT_EQ(list->contentOffset(), c.list) << c.delta.x << "," << c.delta.y;
    EXPECT_EQ(strip->contentOffset(), c.strip) << c.delta.x << "," << c.delta.y;
  }
  EXPECT_TRUE(view->log.empty()) << "scrolling sends no touches";

  // At the bottom, nothing below scrolls: the view that pinches zooms.
  input.wheel(overStrip, {0, -1}, KeyModifierNone);
  EXPECT_EQ(pinchScales.size(), 1u);
  // Control zooms even where a scroll view could move.
  input.wheel(overStrip, {0, 1}, KeyModifierControl);
  EXPECT_EQ(list->contentOffset(), (Point{0, 600}));
  EXPECT_EQ(pinchScales.size(), 2u);
}

TEST_F(DesktopInputTest, AStripThatScrollsOnlySidewaysTakesAPlainWheelSideways) {
  const auto strip = addScrollView({0, 100, 600, 100}, {1500, 100}, *view);
  const Point overStrip{300, 130};
  input.wheel(overStrip, {0, -1}, KeyModifierNone);
  EXPECT_EQ(strip->contentOffset(), (Point{40, 0})) << "down goes right";
  input.wheel(overStrip, {0, 0.5}, KeyModifierNone);
  // Half a step back is 20 points, 40 - 20. The next turn asks for 4000 more and stops at 1500 -
  // 600 = 900, the content's width less the frame's.
  EXPECT_EQ(strip->contentOffset(), (Point{20, 0}));
  input.wheel(overStrip, {0, -100}, KeyModifierNone);
  EXPECT_EQ(strip->contentOffset(), (Point{900, 0}));
  EXPECT_TRUE(pinchScales.empty());
  // At its end the view beneath that pinches takes the wheel.
  input.wheel(overStrip, {0, -1}, KeyModifierNone);
  EXPECT_EQ(pinchScales.size(), 1u);
}

TEST_F(DesktopInputTest, WheelOverNothingThatTakesItDoesNothing) {
  // The rotation recogniser stays on the view, so the test also shows that a view that can turn
  // but not pinch does not take the wheel.
  view->removeGestureRecognizer(pinch);
  const auto fixed = addScrollView({0, 0, 600, 400}, {600, 400}, *view);  // nothing to scroll or zoom
  int events = 0;
  Application::shared().addEventHook([&](const Event&) { ++events; });
  input.wheel({300, 200}, {0, -1}, KeyModifierNone);
  input.wheel({300, 200}, {0, 1}, KeyModifierControl);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(fixed->contentOffset(), (Point{0, 0}));

  fixed->setMaximumZoomScale(4);  // now it zooms
  input.wheel({300, 200}, {0, -1}, KeyModifierNone);
  EXPECT_GT(events, 0);
}

TEST_F(DesktopInputTest, TouchScreenFingersAreTouchesAndLosingFocusCancelsThem) {
  input.fingerDown(7, {10, 10});
  input.fingerDown(7, {20, 20});  // a repeated down is not a second finger
  input.fingerDown(9, {50, 50});
  input.fingerMove(42, {1, 1});  // unknown finger
  EXPECT_EQ(touches.downIds().size(), 2u);
  input.fingerUp(7, {12, 12});
  // Finger 7 has been lifted by now, so one touch, finger 9, is left to cancel; its later lift
  // must not add an "ended".
  input.cancelAll();
  input.fingerUp(9, {50, 50});  // already cancelled
  EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "began 1", "ended 1", "cancelled 1"}));
  EXPECT_TRUE(touches.downIds().empty());
}
