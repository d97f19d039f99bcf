// The motion blur's arrow: seeded from the store's step, steered by one
// finger, frozen by a second; lifting the finger publishes the last step as a
// final change even when the last move was throttled, and a relayout keeps
// the dragged step (all on a virtual clock).

#include "colortools/ColourToolFixture.h"
#include "effects/blur/KPMotionLinearView.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

namespace {

using colourtest::store;

class MotionLinearViewTest : public ColourToolTest {
 protected:
  void SetUp() override {
    ColourToolTest::SetUp();
    view = plat::ui::View::make<KPMotionLinearView>(plat::Rect{0, 0, 400, 300});
    // Replaces the clock before the first touch, so throttling follows the test's time and not the
    // machine's.
    view->setClock(clock);
    // Drops whatever was queued while the view was set up, so lastParams reports only what a test
    // caused.
    while (view->popParams()) {
    }
  }
  std::shared_ptr<plat::ui::Touch> down(plat::Point at) {
    auto touch = std::make_shared<plat::ui::Touch>(at, clock->now());
    // The event names the new finger alone, so the view has to remember from earlier calls how
    // many are down.
    view->touchesBeganWithEvent({touch}, plat::ui::Event(clock->now(), {touch}));
    return touch;
  }
  void move(const std::shared_ptr<plat::ui::Touch>& touch, plat::Point to) {
    touch->update(plat::ui::TouchPhase::Moved, to, clock->now());
    view->touchesMovedWithEvent({touch}, plat::ui::Event(clock->now(), {touch}));
  }
  void up(const std::shared_ptr<plat::ui::Touch>& touch) {
    // Lifts at the last position, so the lift itself moves nothing.
    touch->update(plat::ui::TouchPhase::Ended, touch->locationInView(nullptr), clock->now());
    view->touchesEndedWithEvent({touch}, plat::ui::Event(clock->now(), {touch}));
  }
  // The last dictionary queued; nothing when none is.
  std::optional<plat::Value> lastParams() {
    // Empties the queue as it reads: a second call returns nothing until the view publishes again,
    // which is how the tests tell a throttled move.
    std::optional<plat::Value> last;
    while (auto params = view->popParams()) last = std::move(params);
    return last;
  }
  static const plat::Value* entry(const plat::Value& params, const char* key) {
    const auto* dictionary = params.getDictionary();
    return dictionary ? dictionary->find(key) : nullptr;
  }
  static double number(const plat::Value& params, const char* key) {
    const auto* value = entry(params, key);
    // A missing entry gives a number far from the expected steps, so it cannot pass for a step of
    // 0.
    return value ? value->asDouble() : -1000;
  }

  std::shared_ptr<plat::VirtualClock> clock = std::make_shared<plat::VirtualClock>(100.0);
  std::shared_ptr<KPMotionLinearView> view;
};

}  // namespace

TEST_F(MotionLinearViewTest, TheDefaultArrowPointsLeftByThreeTenthsOfR) {
  // Half the shorter side: 300 / 2. A step is measured in hundredths of this radius, so the tip
  // lies at 200 - 0.3 * 150 = 155.
  EXPECT_EQ(view->radiusForMaxBlur(), 150.0f);
  EXPECT_EQ(view->center(), (plat::Point{200, 150}));
  EXPECT_NEAR(view->directionPoint().x, 200 - 0.3 * 150, 1e-4);
  EXPECT_EQ(view->directionPoint().y, 150);
}

TEST_F(MotionLinearViewTest, LiftingTheFingerPublishesTheLastThrottledMoveAsFinal) {
  const auto finger = down({150, 150});
  move(finger, {120, 110});
  ASSERT_TRUE(lastParams()) << "the first move goes out";
  // Too short for the throttle to let the next move out; its position must then surface on the
  // lift.
  clock->advance(0.005);
  move(finger, {80, 60});
  EXPECT_FALSE(lastParams()) << "a move 5 ms later is throttled";
  up(finger);
  const auto final = lastParams();
  ASSERT_TRUE(final);
  // The step is centre minus tip, over the radius, over 100: (200 - 80) / 150 / 100 = 0.008 across
  // and (150 - 60) / 150 / 100 = 0.006 down.
  EXPECT_FLOAT_EQ(float(number(*final, "motionLinearDeltaStepX")), float(120.0 / 150 / 100));
  EXPECT_FLOAT_EQ(float(number(*final, "motionLinearDeltaStepY")), float(90.0 / 150 / 100));
  EXPECT_EQ(number(*final, "motionLinearIsForeground"), 1.0);
  ASSERT_TRUE(entry(*final, "mustRender"));
  EXPECT_TRUE(entry(*final, "mustRender")->asBool());
}

TEST_F(MotionLinearViewTest, ARelayoutKeepsTheDraggedStep) {
  const auto finger = down({150, 150});
  move(finger, {260, 210});
  up(finger);
  EXPECT_FLOAT_EQ(store()->motionLinearDeltaStepX(), float(-60.0 / 150 / 100));
  EXPECT_FLOAT_EQ(store()->motionLinearDeltaStepY(), float(-60.0 / 150 / 100));
  // Half the shorter side is 150 in both frames, so the step of -0.004 still means 60 points, now
  // measured from the new centre (150, 300).
  view->setFrame({0, 0, 300, 600});
  view->layoutIfNeeded();
  EXPECT_EQ(view->radiusForMaxBlur(), 150.0f);
  EXPECT_NEAR(view->directionPoint().x, 150 + 60, 1e-3) << "the tip stays at the dragged step";
  EXPECT_NEAR(view->directionPoint().y, 300 + 60, 1e-3);
}

TEST_F(MotionLinearViewTest, ASecondFingerFreezesTheArrowAndTheCentreGivesNoStep) {
  const auto first = down({150, 150});
  const auto second = down({30, 30});
  const plat::Point before = view->directionPoint();
  // The first finger steers only while it is alone; once the second lifts it takes over again
  // without a new touch.
  move(first, {10, 10});
  EXPECT_EQ(view->directionPoint(), before) << "two fingers down";
  up(second);
  // Exactly on the centre: the arrow has no length, and both steps must be plain zeros.
  move(first, {200, 150});
  up(first);
  EXPECT_EQ(store()->motionLinearDeltaStepX(), 0.0f);
  EXPECT_EQ(store()->motionLinearDeltaStepY(), 0.0f);
}
