/*
 * Checks the order of posted tasks and timed entries, the modes, stopping, and the work that
 * arrives from other threads. The loop of the test class runs on a virtual clock that starts at
 * 100, so deadlines pass without real waiting; tests about timeouts, sleeping and event sources
 * make a loop on the steady clock instead. runPending handles what is due now, advance moves
 * virtual time forward, run goes on until stop, and runUntil ends when its condition holds or its
 * time is up.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using plat::RunLoop;
using plat::RunLoopMode;
using plat::VirtualClock;

class RunLoopTest : public ::testing::Test {
 protected:
  std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>(100.0);
  std::shared_ptr<RunLoop> loop_ = RunLoop::create(clock_);
  std::vector<std::string> ran_;

  // The name is captured by value, since the task runs after this call has returned. ran_ has no
  // lock, so these tasks must run on the test's own thread.
  std::function<void()> record(std::string name) {
    return [this, name] { ran_.push_back(name); };
  }
};

TEST_F(RunLoopTest, PostedTasksRunInOrderOnlyWhenTheLoopRuns) {
  loop_->perform(record("a"));
  loop_->perform([this] {
    ran_.push_back("b");
    loop_->perform(record("d"));  // posted while running: after everything already queued
  });
  loop_->perform(record("c"));
  EXPECT_TRUE(ran_.empty());

  // The count includes "d", which was posted during the call: runPending goes on until the queue
  // is empty.
  EXPECT_EQ(loop_->runPending(), 4);
  EXPECT_EQ(ran_, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(RunLoopTest, AdvanceRunsScheduledEntriesInDeadlineOrderAtTheirTimes) {
  std::vector<std::pair<std::string, double>> ran;
  auto at = [&](std::string name) { return [&, name] { ran.emplace_back(name, clock_->now()); }; };
  loop_->schedule(100.30, at("late"));
  loop_->schedule(100.10, at("early"));
  loop_->schedule(100.10, at("early-second"));
  // Runs at 100.20 while advance is on its way to 100.50. The entry added for 100.25 still falls
  // inside that span and runs in the same call; the one for 100.90 does not.
  loop_->schedule(100.20, [&] {
    ran.emplace_back("middle", clock_->now());
    loop_->schedule(100.25, at("added-inside"));
    loop_->schedule(100.90, at("beyond"));
  });
  auto cancelled = loop_->schedule(100.15, at("cancelled"));
  EXPECT_TRUE(loop_->cancel(cancelled));
  // A second cancel answers false, because the entry is no longer there.
  EXPECT_FALSE(loop_->cancel(cancelled));

  loop_->advance(0.5);

  std::vector<std::pair<std::string, double>> expected{{"early", 100.10},
                                                       {"early-second", 100.10},
                                                       {"middle", 100.20},
                                                       {"added-inside", 100.25},
                                                       {"late", 100.30}};
  ASSERT_EQ(ran.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ran[i].first, expected[i].first);
    EXPECT_NEAR(ran[i].second, expected[i].second, 1e-9);
  }
  // The clock ends at 100 + 0.5, not at the last entry's 100.30.
  EXPECT_DOUBLE_EQ(clock_->now(), 100.5);
}

TEST_F(RunLoopTest, DefaultModeEntriesWaitWhileTheLoopTracks) {
  loop_->schedule(100.1, record("default-only"));
  loop_->schedule(100.2, record("common"), /*commonModes=*/true);
  loop_->setMode(RunLoopMode::Tracking);
  loop_->perform(record("task"));

  // Time passes both deadlines, but the entry for 100.1 is held back and not dropped. Posted tasks
  // run in either mode.
  loop_->advance(1.0);
  EXPECT_EQ(ran_, (std::vector<std::string>{"task", "common"}));

  loop_->setMode(RunLoopMode::Default);
  // No time passes here; the entry is long overdue and runs as soon as the mode allows it.
  loop_->runPending();
  EXPECT_EQ(ran_, (std::vector<std::string>{"task", "common", "default-only"}));
}

TEST_F(RunLoopTest, RunJumpsThroughVirtualTimeUntilStopped) {
  loop_->schedule(105.0, record("five"));
  loop_->schedule(110.0, [this] {
    ran_.push_back("ten");
    loop_->stop();
  });
  loop_->schedule(120.0, record("never"));
  // On a virtual clock the loop does not sleep but moves the clock from deadline to deadline: 105,
  // then 110, where the entry stops it before 120 is reached.
  loop_->run();
  EXPECT_EQ(ran_, (std::vector<std::string>{"five", "ten"}));
  EXPECT_DOUBLE_EQ(clock_->now(), 110.0);
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkPostedByOtherThreads) {
  std::atomic<bool> done{false};
  std::thread poster([this, &done] { loop_->perform([&done] { done = true; }); });
  // The wait ends as soon as the condition holds; the 30 seconds only bound a run that fails.
  EXPECT_TRUE(loop_->runUntil([&] { return done.load(); }, 30.0));
  poster.join();
  EXPECT_DOUBLE_EQ(clock_->now(), 100.0);  // waiting never moves virtual time
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsTimeout) {
  // The steady clock lets the time limit run out in real time.
  auto loop = RunLoop::create(plat::Clock::steady());
  EXPECT_FALSE(loop->runUntil([] { return false; }, 0.01));
}

TEST_F(RunLoopTest, RealClockLoopSleepsUntilItsDeadlineAndStopsFromAnotherThread) {
  auto loop = RunLoop::create(plat::Clock::steady());
  std::atomic<bool> fired{false};
  loop->schedule(loop->clock()->now() + 0.01, [&] {
    fired = true;
    // The thread holds its own shared pointer to the loop, so the loop outlives a stop that is
    // still returning when the test ends. It is detached because the task could not wait for it
    // without blocking the loop.
    std::thread([loop] { loop->stop(); }).detach();
  });
  loop->run();
  EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, EventSourceIsPolledAndWokenByPosts) {
  auto loop = RunLoop::create(plat::Clock::steady());
  std::atomic<int> polls{0};
  std::atomic<int> wakes{0};
  std::atomic<bool> woken{false};
  loop->setEventSource({.poll = [&] { ++polls; },
                        .wait =
                            [&](double seconds) {
                              // A window system would block here on its event queue.
                              auto until =
                                  std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
                              // exchange clears the flag as it reads it, so one wake ends one
                              // wait. A wake that comes before the wait begins leaves the flag set
                              // and is not lost.
                              while (!woken.exchange(false) && std::chrono::steady_clock::now() < until) {
                                std::this_thread::yield();
                              }
                            },
                        .wake =
                            [&] {
                              ++wakes;
                              woken = true;
                            }});
  std::atomic<bool> ran{false};
  std::thread poster([&] { loop->perform([&] { ran = true; }); });
  EXPECT_TRUE(loop->runUntil([&] { return ran.load(); }, 30.0));
  poster.join();
  EXPECT_GE(polls.load(), 1);
  // Only lower bounds are checked, as the number of polls and wakes depends on how the threads are
  // timed.
  EXPECT_GE(wakes.load(), 1);
}

TEST_F(RunLoopTest, ATaskThatThrowsIsLoggedAndTheLoopGoesOn) {
  std::vector<std::string> lines;
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  loop_->perform([] { throw std::runtime_error("boom"); });
  loop_->perform(record("after"));
  loop_->runPending();
  // The sink refers to the local vector and has to be removed before that vector goes.
  plat::setLogSink({});
  EXPECT_EQ(ran_, (std::vector<std::string>{"after"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("boom"), std::string::npos);
}

TEST_F(RunLoopTest, TheDrivingThreadIsTheLoopsThread) {
  // Already true before the loop has run for the first time, on the thread that made it.
  EXPECT_TRUE(loop_->isCurrentThread());
  bool onLoopThread = false;
  std::thread other([&] {
    EXPECT_FALSE(loop_->isCurrentThread());
    // Posted from the other thread but run by runPending on the test's thread, after the join, so
    // a plain bool is enough.
    loop_->perform([&] { onLoopThread = loop_->isCurrentThread(); });
  });
  other.join();
  loop_->runPending();
  EXPECT_TRUE(onLoopThread);
}

}  // namespace
