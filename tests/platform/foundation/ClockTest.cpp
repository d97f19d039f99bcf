/*
 * Checks the order and times at which a clock runs scheduled actions. The virtual clock moves only
 * when a test advances it, and runs due actions inside that call, so its results are exact. The
 * steady clock runs in real time and calls back on another thread, so that test waits on a
 * semaphore.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using plat::VirtualClock;

TEST(VirtualClockTest, AdvanceRunsActionsInDeadlineOrderAtTheirOwnTimes) {
  VirtualClock clock(10.0);
  std::vector<std::pair<int, double>> ran;  // (action, clock reading when it ran)
  // The number is copied into each action, while the clock is read only when the action runs.
  auto record = [&](int action) { return [&, action] { ran.emplace_back(action, clock.now()); }; };
  clock.callAt(10.5, record(3));
  clock.callAt(10.2, record(1));
  clock.callAt(10.2, record(2));  // same deadline: runs after the one added first
  clock.callAt(12.0, record(4));  // beyond the advance
  clock.callAt(10.3, [&] {
    ran.emplace_back(5, clock.now());
    clock.callAt(10.4, record(6));  // added during the advance, falls inside it
  });

  clock.advance(1.0);

  // The times are compared exactly, so during an action the clock must read that action's own
  // deadline, not the end of the advance.
  std::vector<std::pair<int, double>> expected{{1, 10.2}, {2, 10.2}, {5, 10.3}, {6, 10.4}, {3, 10.5}};
  EXPECT_EQ(ran, expected);
  EXPECT_DOUBLE_EQ(clock.now(), 11.0);

  // This moves the clock from 11.0 to 12.0, so a deadline equal to the new time counts as reached.
  clock.advance(1.0);
  ASSERT_EQ(ran.size(), 6u);
  EXPECT_EQ(ran.back().first, 4);
}

TEST(VirtualClockTest, TimeNeverRunsBackwards) {
  VirtualClock clock(5.0);
  // A negative step is ignored instead of turning the clock back.
  clock.advance(-3.0);
  EXPECT_DOUBLE_EQ(clock.now(), 5.0);
  bool ran = false;
  clock.callAt(1.0, [&] { ran = true; });  // a deadline already past runs at the next advance
  clock.advance(0.0);
  EXPECT_TRUE(ran);
  EXPECT_DOUBLE_EQ(clock.now(), 5.0);
}

TEST(VirtualClockTest, SixtyFramesOfASecondLandOnTheWholeSecond) {
  VirtualClock clock;
  int fired = 0;
  // The deadlines are rounded products such as 60 * (1.0 / 60.0); the last one must still fall
  // within an advance of 1.0.
  for (int frame = 1; frame <= 60; ++frame) clock.callAt(frame * (1.0 / 60.0), [&] { ++fired; });
  clock.advance(1.0);
  EXPECT_EQ(fired, 60);
}

TEST(SteadyClockTest, CallAtRunsOnAnotherThreadOnceTheDeadlineHasPassed) {
  auto clock = plat::Clock::steady();
  plat::Semaphore done;
  double ranAt = 0.0;
  std::thread::id ranOn;
  const double deadline = clock->now() + 0.02;
  clock->callAt(deadline, [&] {
    ranAt = clock->now();
    ranOn = std::this_thread::get_id();
    done.signal();
  });
  // The limit turns a lost callback into a failure instead of a hang. The wait also makes the two
  // values written on the other thread ready to read.
  ASSERT_TRUE(done.wait(10.0));
  EXPECT_GE(ranAt, deadline);
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

}  // namespace
