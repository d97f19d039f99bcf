/*
 * Checks when timers fire, what ends them and what they keep alive. Timers are entries of a run
 * loop on a virtual clock that starts at 0, so nothing fires until a test advances the loop or
 * calls fire, and the times can be compared exactly or nearly so. The weak target test goes
 * through the main loop instead and gives it a virtual clock for that time.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using plat::RunLoop;
using plat::Timer;
using plat::VirtualClock;

class TimerTest : public ::testing::Test {
 protected:
  std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>();
  std::shared_ptr<RunLoop> loop_ = RunLoop::create(clock_);

  std::shared_ptr<Timer> schedule(double interval, bool repeats, Timer::Action action) {
    return Timer::scheduled(*loop_, interval, {.repeats = repeats}, std::move(action));
  }
};

TEST_F(TimerTest, OneShotFiresOnceAtItsIntervalAndIsThenInvalid) {
  std::vector<double> firings;
  auto timer = schedule(0.04, false, [&](Timer&) { firings.push_back(clock_->now()); });
  EXPECT_DOUBLE_EQ(timer->fireDate(), 0.04);

  loop_->advance(0.039);
  EXPECT_TRUE(firings.empty());
  // Goes on to 1.039, room for many more firings if the timer repeated.
  loop_->advance(1.0);
  ASSERT_EQ(firings.size(), 1u);
  EXPECT_DOUBLE_EQ(firings[0], 0.04);
  EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, RepeatingTimerFiresAtEveryMultipleOfItsInterval) {
  struct Step {
    double advance;
    int firingsSoFar;
  };
  std::vector<double> firings;
  // Inside the action fireDate is still the time of the current firing, not of the next one.
  auto timer = schedule(0.25, true, [&](Timer& t) { firings.push_back(t.fireDate()); });
  // The clock reaches 0.2, 0.25, 0.95, 1.0 and 11.0; divided by 0.25 and rounded down, that gives
  // 0, 1, 3, 4 and 44 firings.
  for (Step step : {Step{0.2, 0}, Step{0.05, 1}, Step{0.7, 3}, Step{0.05, 4}, Step{10.0, 44}}) {
    loop_->advance(step.advance);
    EXPECT_EQ(static_cast<int>(firings.size()), step.firingsSoFar) << "at " << clock_->now();
  }
  for (std::size_t i = 0; i < firings.size(); ++i)
    EXPECT_NEAR(firings[i], 0.25 * static_cast<double>(i + 1), 1e-9);
  EXPECT_TRUE(timer->isValid());
}

TEST_F(TimerTest, InvalidateStopsTheTimerAndReleasesWhatItsActionHolds) {
  auto captured = std::make_shared<int>(7);
  std::weak_ptr<int> watch = captured;
  int firings = 0;
  std::weak_ptr<Timer> weakTimer;
  {
    auto timer = schedule(0.1, true, [&firings, captured](Timer& t) {
      if (++firings == 3) t.invalidate();  // from inside its own action
    });
    weakTimer = timer;
  }
  // From here on only the timer's action holds the number, so watch shows when the action is
  // released.
  captured.reset();
  EXPECT_FALSE(watch.expired()) << "the loop keeps a scheduled timer alive";

  // There is time for ten firings, but the third, at 0.3, ends the timer. The loop then lets go of
  // it, and with it the action.
  loop_->advance(1.0);
  EXPECT_EQ(firings, 3);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(weakTimer.expired());
}

TEST_F(TimerTest, ZeroIntervalIsRaisedToTheMinimumInsteadOfSpinning) {
  int firings = 0;
  auto timer = schedule(0.0, true, [&](Timer&) { ++firings; });
  // At the raised interval, ten times the minimum gives ten firings.
  loop_->advance(Timer::kMinimumInterval * 10);
  EXPECT_EQ(firings, 10);
  timer->invalidate();
}

TEST_F(TimerTest, ManualFireRunsTheActionAndEndsAOneShotTimer) {
  int firings = 0;
  auto repeating = schedule(1.0, true, [&](Timer&) { ++firings; });
  repeating->fire();
  EXPECT_EQ(firings, 1);
  EXPECT_TRUE(repeating->isValid());

  auto oneShot = schedule(1.0, false, [&](Timer&) { firings += 10; });
  oneShot->fire();
  EXPECT_EQ(firings, 11);
  EXPECT_FALSE(oneShot->isValid());

  loop_->advance(1.0);
  // 11 from the manual firings plus 1 at time 1.0. A one-shot timer still in the loop would have
  // added another 10.
  EXPECT_EQ(firings, 12);  // only the repeating timer's own firing
  repeating->invalidate();
}

TEST_F(TimerTest, TimersWaitWhileTheLoopTracksUnlessInCommonModes) {
  int plain = 0;
  int common = 0;
  auto plainTimer = schedule(0.1, true, [&](Timer&) { ++plain; });
  auto commonTimer =
      Timer::scheduled(*loop_, 0.1, {.repeats = true, .commonModes = true}, [&](Timer&) { ++common; });
  loop_->setMode(plat::RunLoopMode::Tracking);
  loop_->advance(0.5);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(common, 5);
  loop_->setMode(plat::RunLoopMode::Default);
  // The clock stands at 0.55. Five firings were missed while tracking, yet the timer fires once,
  // and 0.6 is not reached.
  loop_->advance(0.05);
  EXPECT_EQ(plain, 1) << "missed firings are skipped, not bunched up";
  plainTimer->invalidate();
  commonTimer->invalidate();
}

class Screen {
 public:
  void step() { ++steps; }
  int steps = 0;
};

TEST_F(TimerTest, WeakTargetTimerDoesNotKeepItsTargetAliveAndStopsOnceItIsGone) {
  // The weak target form takes no loop and uses the main one, so the virtual clock has to be in
  // place before the timer is made.
  RunLoop::resetMain(clock_);
  auto screen = std::make_shared<Screen>();
  auto timer = Timer::scheduledWithWeakTarget(0.5, screen, &Screen::step, true);

  RunLoop::main().advance(1.0);
  EXPECT_EQ(screen->steps, 2);

  std::weak_ptr<Screen> watch = screen;
  screen.reset();
  EXPECT_TRUE(watch.expired()) << "released at once, with the timer still scheduled";
  EXPECT_TRUE(timer->isValid());
  // The timer does not notice the loss of its target until its next firing, at 1.5, and ends
  // itself there.
  RunLoop::main().advance(0.5);
  EXPECT_FALSE(timer->isValid());
  // The main loop outlasts this test, so it gets a real clock back.
  RunLoop::resetMain(plat::Clock::steady());
}

}  // namespace
