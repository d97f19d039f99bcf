/*
 * Drives gesture recognisers with synthetic touches from a HeadlessDriver and compares the
 * sequences of states their actions report. The gesture tests hang recognisers on a view, run a
 * gesture and check a log; where recognisers compete, a delegate, a failure requirement or the
 * depth of the view decides which may begin. Timed behaviour depends on the driver's clock, so
 * tests advance it by hand. The last part builds a view whose constructor adds a subview and a
 * recogniser, and checks at compile time that such objects come from their factory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

using namespace plat;
using namespace plat::ui;

namespace {

using States = std::vector<GestureState>;
constexpr GestureState B = GestureState::Began;
constexpr GestureState C = GestureState::Changed;
constexpr GestureState E = GestureState::Ended;
constexpr GestureState X = GestureState::Cancelled;

// A recogniser of type T whose actions log the states they see.
template <typename T>
std::shared_ptr<T> recording(States& log) {
  // The action holds a reference to the caller's log, not a copy, so the log has to outlive the
  // recogniser's last action. A test may clear it between gestures and go on using the same
  // recogniser.
  return GestureRecognizer::make<T>([&log](GestureRecognizer& r) { log.push_back(r.state()); });
}

// States with consecutive Changed entries merged, to compare shapes.
States shape(const States& states) {
  States result;
  for (GestureState s : states) {
    // {B, C, C, C, E} becomes {B, C, E}. The number of Changed reports depends on how many frames
    // a gesture was cut into, so tests of the sequence leave it out.
    if (s == C && !result.empty() && result.back() == C) continue;
    result.push_back(s);
  }
  return result;
}

class GestureTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {400, 400}}};
  std::shared_ptr<View> target = View::make<View>(Rect{100, 100, 200, 200});

  void SetUp() override { driver.window().addSubview(target); }
};

class TouchLog : public View {
 protected:
  using View::View;
  TouchLog() = default;

 public:
  std::vector<std::string> log;
  void touchesBeganWithEvent(const TouchList&, const Event&) override { log.push_back("began"); }
  void touchesMovedWithEvent(const TouchList&, const Event&) override {
    if (log.empty() || log.back() != "moved") log.push_back("moved");
  }
  void touchesEndedWithEvent(const TouchList&, const Event&) override { log.push_back("ended"); }
  void touchesCancelledWithEvent(const TouchList&, const Event&) override { log.push_back("cancelled"); }
};

// The fields are read when a recogniser asks, so a test can change an answer between gestures
// without setting the delegate again. As it stands it lets recognisers begin and receive touches
// but not run alongside each other.
struct Delegate : GestureRecognizerDelegate {
  bool begin = true;
  bool receive = true;
  bool together = false;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                           GestureRecognizer&) override {
    return together;
  }
};

}  // namespace

TEST_F(GestureTest, TapRecognisesOnlyTheRequiredTapsAndFingersWithoutMoving) {
  struct Case {
    const char* name;
    int taps;
    int fingers;
    std::function<void(HeadlessDriver&)> gesture;
    bool recognised;
  };
  const Point p{200, 200};
  // The cases bracket the limits: a move of 5 points is still a tap and one of 30 is not, and two
  // taps with a second between them are not a double tap.
  const std::vector<Case> cases{
      {"one tap", 1, 1, [&](HeadlessDriver& d) { d.tap(p); }, true},
      {"two fingers for a one-finger tap", 1, 1, [&](HeadlessDriver& d) { d.tap(p, 1, 2); }, false},
      {"two-finger tap", 1, 2, [&](HeadlessDriver& d) { d.tap(p, 1, 2); }, true},
      {"moved too far", 1, 1,
       [&](HeadlessDriver& d) {
         d.drag({p, {p.x + 30, p.y}});
       },
       false},
      {"moved a little", 1, 1,
       [&](HeadlessDriver& d) {
         d.drag({p, {p.x + 5, p.y}});
       },
       true},
      {"double tap", 2, 1, [&](HeadlessDriver& d) { d.tap(p, 2); }, true},
      {"one tap of a double tap", 2, 1, [&](HeadlessDriver& d) { d.tap(p, 1); }, false},
      {"taps too far apart in time", 2, 1,
       [&](HeadlessDriver& d) {
         d.tap(p);
         d.advance(1);
         d.tap(p);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    States log;
    auto tap = recording<TapGestureRecognizer>(log);
    tap->setNumberOfTapsRequired(c.taps);
    tap->setNumberOfTouchesRequired(c.fingers);
    target->addGestureRecognizer(tap);
    c.gesture(driver);
    // Gives a pending double tap time to expire. Without it, a recogniser still waiting for its
    // second tap would not be back at Possible for the check below.
    driver.advance(1);
    EXPECT_EQ(log, c.recognised ? States{E} : States{});
    EXPECT_EQ(tap->state(), GestureState::Possible);  // reset for the next gesture
    target->removeGestureRecognizer(tap);
  }
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  States singles, doubles;
  auto single = recording<TapGestureRecognizer>(singles);
  auto twice = recording<TapGestureRecognizer>(doubles);
  twice->setNumberOfTapsRequired(2);
  // The single tap is held back until twice has failed. After two taps twice succeeds, so single
  // reports nothing; after one tap it fails when the gap runs out, and single's Ended comes then,
  // later than the lift.
  single->requireGestureRecognizerToFail(twice);
  target->addGestureRecognizer(single);
  target->addGestureRecognizer(twice);

  driver.tap({150, 150}, 2);
  driver.advance(1);
  EXPECT_EQ(doubles, States{E});
  EXPECT_EQ(singles, States{});

  doubles.clear();
  const int id = driver.touchDown({150, 150});
  driver.touchUp(id);
  EXPECT_EQ(singles, States{});  // the double tap may still come
  driver.advance(TapGestureRecognizer::kMaximumTapGap + 0.01);
  EXPECT_EQ(singles, States{E});
  EXPECT_EQ(doubles, States{});
}

TEST_F(GestureTest, LongPressStateMachine) {
  struct Case {
    const char* name;
    std::function<void(HeadlessDriver&)> gesture;
    States expected;
  };
  const Point p{150, 150};
  const std::vector<Case> cases{
      {"held, moved, lifted",
       [&](HeadlessDriver& d) {
         const int id = d.touchDown(p);
         d.advance(0.6);
         d.touchMove(id, {p.x + 40, p.y});
         d.touchMove(id, {p.x + 50, p.y});
         d.touchUp(id);
       },
       {B, C, C, E}},
      {"lifted too early", [&](HeadlessDriver& d) { d.longPress(p, 0.3); }, {}},
      {"held on the view", [&](HeadlessDriver& d) { d.longPressView(*target, 0.6); }, {B, E}},
      {"moved before the time",
       [&](HeadlessDriver& d) {
         const int id = d.touchDown(p);
         d.advance(0.1);
         // Moving 20 points before the press has begun fails it for good: the full second that
         // follows, well beyond the 0.6 that suffices for a still finger, does not revive it.
         d.touchMove(id, {p.x + 20, p.y});
         d.advance(1);
         d.touchUp(id);
       },
       {}},
      {"cancelled",
       [&](HeadlessDriver& d) {
         const int id = d.touchDown(p);
         d.advance(0.6);
         d.touchCancel(id);
       },
       {B, X}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    States log;
    auto press = recording<LongPressGestureRecognizer>(log);
    target->addGestureRecognizer(press);
    c.gesture(driver);
    driver.advance(1);
    EXPECT_EQ(log, c.expected);
    target->removeGestureRecognizer(press);
  }
}

TEST_F(GestureTest, PanReportsTranslationAndVelocityAndEnds) {
  States log;
  std::vector<Point> translations;
  auto pan = recording<PanGestureRecognizer>(log);
  pan->addTarget([&](GestureRecognizer& r) {
    translations.push_back(static_cast<PanGestureRecognizer&>(r).translationInView(target.get()));
  });
  Point endVelocity;
  pan->addTarget([&](GestureRecognizer& r) {
    // Read inside the action at Ended, so this is the speed that the pan still reports once the
    // finger is up. Each frame moves 60 / 10 = 6 points, and 360 points per second means 60 frames
    // in a second.
    if (r.state() == E) endVelocity = static_cast<PanGestureRecognizer&>(r).velocityInView(nullptr);
  });
  target->addGestureRecognizer(pan);

  // 60 points right in 10 frames: 360 points per second.
  driver.drag({{150, 150}, {210, 150}}, 10);
  EXPECT_EQ(shape(log), (States{B, C, E}));
  ASSERT_FALSE(translations.empty());
  EXPECT_NEAR(translations.back().x, 60, 1e-9);
  EXPECT_NEAR(translations.back().y, 0, 1e-9);
  EXPECT_NEAR(endVelocity.x, 360, 1);
  EXPECT_NEAR(endVelocity.y, 0, 1e-9);

  // Translation is in the view's axes: a view turned a quarter sees a
  // rightward drag as upward (negative y).
  target->setTransform(AffineTransform::rotation(1.5707963267948966));
  // The next drag is 40 points along the window's x axis. Turning it back by the view's quarter
  // turn maps (40, 0) to (0, -40), the value expected below.
  translations.clear();
  driver.drag({{200, 200}, {240, 200}});
  ASSERT_FALSE(translations.empty());
  EXPECT_NEAR(translations.back().x, 0, 1e-9);
  EXPECT_NEAR(translations.back().y, -40, 1e-9);

  log.clear();
  driver.drag({{150, 150}, {155, 150}});  // under the threshold
  EXPECT_EQ(log, States{});
}

TEST_F(GestureTest, PinchAndRotationMeasureTwoFingers) {
  States pinches, rotations;
  auto pinch = recording<PinchGestureRecognizer>(pinches);
  auto rotation = recording<RotationGestureRecognizer>(rotations);
  auto together = std::make_shared<Delegate>();
  together->together = true;
  // Set on the pinch alone; its consent covers the pair. The fingers' spread then goes from 60 to
  // 120, a scale of 120 / 60 = 2, while they turn by 0.5 radians.
  pinch->setDelegate(together);
  double lastScale = 0, lastRotation = 0;
  pinch->addTarget(
      [&](GestureRecognizer& r) { lastScale = static_cast<PinchGestureRecognizer&>(r).scale(); });
  rotation->addTarget(
      [&](GestureRecognizer& r) { lastRotation = static_cast<RotationGestureRecognizer&>(r).rotation(); });
  target->addGestureRecognizer(pinch);
  target->addGestureRecognizer(rotation);

  driver.pinch({200, 200}, 60, 120, 0.5);
  EXPECT_EQ(shape(pinches), (States{B, C, E}));
  EXPECT_EQ(shape(rotations), (States{B, C, E}));  // allowed together by the delegate
  EXPECT_NEAR(lastScale, 2, 1e-9);
  EXPECT_NEAR(lastRotation, 0.5, 1e-9);

  // Without the delegate's consent the first to begin wins alone.
  pinch->setDelegate(nullptr);
  pinches.clear();
  rotations.clear();
  driver.pinch({200, 200}, 60, 120, 0.5);
  EXPECT_EQ(shape(pinches), (States{B, C, E}));
  EXPECT_EQ(rotations, States{});

  // Turning past half a turn keeps counting instead of wrapping.
  pinches.clear();
  driver.rotate({200, 200}, 100, 4.0, 40);
  // 4 radians is more than pi. An angle wrapped into half a turn either way would come out as 4 -
  // 2 * pi, about -2.28, so this value tells a running total from a wrapped one.
  EXPECT_NEAR(lastRotation, 4.0, 1e-9);
}

TEST_F(GestureTest, NestedPansDoNotBothFireUnlessAllowed) {
  auto inner = View::make<View>(Rect{50, 50, 100, 100});
  target->addSubview(inner);
  States outerLog, innerLog;
  auto outerPan = recording<PanGestureRecognizer>(outerLog);
  auto innerPan = recording<PanGestureRecognizer>(innerLog);
  target->addGestureRecognizer(outerPan);
  // inner covers 150 to 250 in the window, so a drag from (200, 200) starts in both views and
  // offers its touch to both pans.
  inner->addGestureRecognizer(innerPan);

  driver.drag({{200, 200}, {200, 260}});
  EXPECT_EQ(shape(innerLog), (States{B, C, E}));  // the deeper view's recogniser comes first
  EXPECT_EQ(outerLog, States{});

  auto delegate = std::make_shared<Delegate>();
  delegate->together = true;
  outerPan->setDelegate(delegate);
  innerLog.clear();
  driver.drag({{200, 200}, {200, 260}});
  EXPECT_EQ(shape(innerLog), (States{B, C, E}));
  EXPECT_EQ(shape(outerLog), (States{B, C, E}));
}

TEST_F(GestureTest, DelegateCanRefuseToBeginOrToReceiveTouches) {
  States log;
  auto pan = recording<PanGestureRecognizer>(log);
  auto delegate = std::make_shared<Delegate>();
  pan->setDelegate(delegate);
  target->addGestureRecognizer(pan);

  delegate->begin = false;
  driver.drag({{150, 150}, {250, 150}});
  EXPECT_EQ(log, States{});

  // A pan that may not begin leaves the tap below it free.
  States taps;
  auto tap = recording<TapGestureRecognizer>(taps);
  target->addGestureRecognizer(tap);
  // Beginning is allowed again so that refusing the touch is the one thing that can hold the pan
  // back.
  delegate->begin = true;
  delegate->receive = false;
  driver.drag({{150, 150}, {250, 150}});
  EXPECT_EQ(log, States{});
  EXPECT_EQ(pan->state(), GestureState::Possible);

  driver.tap({150, 150});
  EXPECT_EQ(taps, States{E});

  pan->setDelegate(nullptr);
  pan->setEnabled(false);
  driver.drag({{150, 150}, {250, 150}});
  EXPECT_EQ(log, States{});
}

TEST(GestureTouchDelivery, RecognisingCancelsTheViewsTouchesUnlessToldNotTo) {
  for (const bool cancels : {true, false}) {
    SCOPED_TRACE(cancels ? "cancels" : "keeps");
    HeadlessDriver driver({.size = {300, 300}});
    auto view = View::make<TouchLog>(Rect{0, 0, 300, 300});
    driver.window().addSubview(view);
    auto pan = GestureRecognizer::make<PanGestureRecognizer>();
    pan->setCancelsTouchesInView(cancels);
    view->addGestureRecognizer(pan);

    // Small steps, so that the view sees moves before the pan takes over.
    driver.drag({{10, 10}, {100, 10}}, 30);
    // The drag covers 90 points in 30 frames, 3 per frame, so the first moves fall short of what
    // the pan needs and reach the view. When the pan then begins, the view gets "cancelled" in
    // place of "ended", and no more moves after it.
    const std::vector<std::string> expected = cancels
                                                  ? std::vector<std::string>{"began", "moved", "cancelled"}
                                                  : std::vector<std::string>{"began", "moved", "ended"};
    EXPECT_EQ(view->log, expected);

    // A touch the recogniser does not take reaches the view in full.
    view->log.clear();
    driver.tap({10, 10});
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "ended"}));
  }
}

TEST_F(GestureTest, RecognisersOnSeparateFingersDoNotCompete) {
  auto left = View::make<View>(Rect{0, 0, 100, 200});
  auto right = View::make<View>(Rect{100, 0, 100, 200});
  target->addSubview(left);
  target->addSubview(right);
  States leftLog, rightLog;
  left->addGestureRecognizer(recording<PanGestureRecognizer>(leftLog));
  right->addGestureRecognizer(recording<PanGestureRecognizer>(rightLog));

  // One finger on each view, both dragging down together.
  const std::vector<int> ids = driver.touchesDown({{150, 150}, {250, 150}});
  for (int step = 1; step <= 5; ++step) {
    driver.advance(HeadlessDriver::kFrame);
    // Both fingers move in one call, so the two pans get far enough to begin at the same moment.
    // Neither has a delegate that allows company; they both run since no touch is shared between
    // them.
    driver.touchesMove({{ids[0], {150, 150.0 + 10 * step}}, {ids[1], {250, 150.0 + 10 * step}}});
  }
  driver.touchesUp(ids);
  EXPECT_EQ(shape(leftLog), (States{B, C, E}));
  EXPECT_EQ(shape(rightLog), (States{B, C, E}));
}

namespace {

// Builds its subtree and its own recogniser while it is being constructed.
class PanelBuiltInItsConstructor : public View {
 public:
  std::shared_ptr<View> child;
  int taps = 0;
  // What the view saw of itself in its after-make hook.
  std::shared_ptr<View> sharedWhenMade;

 protected:
  PanelBuiltInItsConstructor() : View({0, 0, 200, 200}) {
    child = View::make<View>(Rect{50, 50, 100, 100});
    // No shared_ptr owns the panel yet, so shared_from_this() would throw here. The link from
    // child to panel therefore has to become usable later, once the factory has finished making
    // it.
    addSubview(child);
    addGestureRecognizer(
        GestureRecognizer::make<TapGestureRecognizer>([this](GestureRecognizer&) { ++taps; }));
  }
  void didMake() override {
    View::didMake();
    // The panel now owns itself through this member, a cycle that would keep it alive for good;
    // the test has to reset it before it can see the panel destroyed.
    sharedWhenMade = shared_from_this();
  }
};

// Objects that hand out weak references to themselves exist only inside a
// shared_ptr: no stack copy, no plain make_shared, no copy of one made.
static_assert(!std::is_constructible_v<View>);
static_assert(!std::is_constructible_v<View, Rect>);
static_assert(!std::is_copy_constructible_v<View>);
static_assert(!std::is_constructible_v<Button, ButtonType, Rect>);
static_assert(!std::is_constructible_v<PanelBuiltInItsConstructor>);
static_assert(!std::is_constructible_v<ViewController>);
static_assert(!std::is_constructible_v<TapGestureRecognizer, GestureRecognizer::Action>);
static_assert(!std::is_constructible_v<Layer>);

// A view class that forgot to keep its constructor protected is refused by
// the factory itself.
class PubliclyConstructibleView : public View {
 public:
  PubliclyConstructibleView() = default;
};
// A call that does not satisfy the factory's constraints makes this false instead of stopping the
// build, provided the refusal is part of the declaration of make and not an assertion inside its
// body.
template <class T>
concept MadeByTheFactory = requires {
  View::make<T>();
};
static_assert(!MadeByTheFactory<PubliclyConstructibleView>);
// The positive case guards the one above: if the concept were false for each type, the refusal
// would prove nothing.
static_assert(MadeByTheFactory<PanelBuiltInItsConstructor>);

}  // namespace

TEST(ViewBuiltInConstructorTest, SubviewsAndRecognisersKeepTheirLinkOnceThePanelIsShared) {
  HeadlessDriver driver{{.size = {400, 400}}};
  auto panel = View::make<PanelBuiltInItsConstructor>();
  EXPECT_EQ(panel->sharedWhenMade, panel);
  panel->sharedWhenMade.reset();
  driver.window().addSubview(panel);
  EXPECT_EQ(panel->child->superview(), panel);
  EXPECT_EQ(panel->child->window(), &driver.window());
  EXPECT_EQ(panel->gestureRecognizers().front()->view(), panel);
  // A tap on the child reaches the panel's recogniser through the child's link.
  driver.tapView(*panel->child);
  EXPECT_EQ(panel->taps, 1);

  // Once the panel is gone the child is an orphan, not a dangling link.
  const auto child = panel->child;
  // The window holds the panel as a subview and this test holds it too. Both have to let go before
  // the child, kept alive by its own pointer, can show that its superview is gone.
  panel->removeFromSuperview();
  panel.reset();
  EXPECT_FALSE(child->superview());
  EXPECT_FALSE(child->window());
}
