/*
 * Checks the order, threading and timing of tasks on serial, main and global queues, along with
 * the once guard and the semaphore. Main queue tasks run only when a test drives the main run
 * loop, and delayed tasks follow that loop's virtual clock, also when their queue is a background
 * one. Background work runs on real threads, so tests wait for it with an empty sync or a
 * semaphore before they read its results.
 */
#include "platform/foundation/DispatchOnce.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using plat::DispatchQueue;
using plat::RunLoop;
using plat::Semaphore;
using plat::VirtualClock;

// Every test runs the main loop headless on its own virtual clock.
class DispatchQueueTest : public ::testing::Test {
 protected:
  // The main loop is shared by the whole process, so each test starts with a fresh one on its own
  // clock.
  void SetUp() override { RunLoop::resetMain(clock_); }
  void TearDown() override { RunLoop::resetMain(plat::Clock::steady()); }

  // Waits until everything submitted to `queue` so far has run.
  static void flush(const DispatchQueue& queue) {
    // On a serial queue the empty task runs after those queued before it, and sync returns only
    // once it has run. This would not hold for a global queue, which runs tasks side by side.
    queue.sync([] {});
  }

  std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>();
};

TEST_F(DispatchQueueTest, SerialQueueRunsTasksOneAtATimeInSubmissionOrder) {
  DispatchQueue queue("METAL_BACKGROUND");
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  std::atomic<bool> alwaysCurrent{true};
  for (int i = 0; i < 200; ++i) {
    queue.async([&, i] {
      int now = ++running;
      mostAtOnce = std::max(mostAtOnce.load(), now);
      if (!queue.isCurrent()) alwaysCurrent = false;
      // The vector has no lock: the serial queue keeps the pushes apart, and the flush below comes
      // before the test reads it.
      order.push_back(i);
      --running;
    });
  }
  flush(queue);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_TRUE(alwaysCurrent);
  EXPECT_FALSE(queue.isCurrent());
  EXPECT_EQ(queue.label(), "METAL_BACKGROUND");
}

TEST_F(DispatchQueueTest, MainQueueRunsOnTheLoopInOrder) {
  std::vector<int> order;
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    DispatchQueue::main().async([&] { order.push_back(2); });
    posted = true;
  });
  // Joining here means that the worker's task is queued before the next one, which fixes the order
  // as 2, 3.
  worker.join();
  DispatchQueue::main().async([&] {
    EXPECT_TRUE(DispatchQueue::main().isCurrent());
    order.push_back(3);
  });
  // Posting from the main thread does not run the task inline; it waits until the loop is run.
  EXPECT_TRUE(order.empty());
  RunLoop::main().runPending();
  EXPECT_EQ(order, (std::vector<int>{2, 3}));
}

TEST_F(DispatchQueueTest, SyncReturnsAfterTheTaskRanAndNeverDeadlocksOnItsOwnQueue) {
  DispatchQueue queue("serial");
  int value = 0;
  queue.sync([&] { value = 1; });
  EXPECT_EQ(value, 1);

  std::vector<std::string> lines;
  // The sink writes into a local vector, so it is removed again below before that vector goes
  // away.
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  queue.sync([&] { queue.sync([&] { value = 2; }); });  // would deadlock if it queued
  DispatchQueue::main().sync([&] { value = 3; });       // on the main thread: runs inline
  plat::setLogSink({});
  EXPECT_EQ(value, 3);
  // Only the nested sync on the serial queue is logged, with the queue's label; the inline sync on
  // the main queue logs nothing.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("serial"), std::string::npos);
}

TEST_F(DispatchQueueTest, SyncOntoTheMainQueueFromAWorkerWaitsForTheLoop) {
  DispatchQueue queue("worker");
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> workerDone{false};
  queue.async([&] {
    DispatchQueue::main().sync([&] { ranOnMain = RunLoop::main().isCurrentThread(); });
    workerDone = true;
  });
  // The worker is blocked until this loop runs its task. Flushing the queue first would deadlock,
  // with the main thread waiting for the worker and the worker for the main thread.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return ranOnMain.load(); }, 30.0));
  // The flag that ends the loop is set before the worker gets to its last line, so the queue still
  // has to be drained.
  flush(queue);
  EXPECT_TRUE(workerDone);
}

TEST_F(DispatchQueueTest, AfterOnTheMainQueueFiresAtItsVirtualTime) {
  std::vector<std::pair<std::string, double>> fired;
  auto main = DispatchQueue::main();
  struct Case {
    const char* name;
    double delay;
  };
  // The delays are submitted out of order, and two are equal, to show that time decides first and
  // submission order second.
  for (Case c : {Case{"0.5", 0.5}, Case{"0.1", 0.1}, Case{"0.3", 0.3}, Case{"0.3b", 0.3}, Case{"now", 0.0}}) {
    main.after(c.delay, [&, c] { fired.emplace_back(c.name, clock_->now()); });
  }
  main.async([&] { fired.emplace_back("async", clock_->now()); });

  // At 0.29 only "now", "async" and "0.1" are due, hence 3. The next step of 0.21 brings the clock
  // to 0.5 and the other three fire.
  RunLoop::main().advance(0.29);
  ASSERT_EQ(fired.size(), 3u);
  RunLoop::main().advance(0.21);

  std::vector<std::pair<std::string, double>> expected{{"now", 0.0}, {"async", 0.0}, {"0.1", 0.1},
                                                       {"0.3", 0.3}, {"0.3b", 0.3},  {"0.5", 0.5}};
  ASSERT_EQ(fired.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fired[i].first, expected[i].first);
    EXPECT_NEAR(fired[i].second, expected[i].second, 1e-9);
  }
}

TEST_F(DispatchQueueTest, AfterOnABackgroundQueueFollowsTheMainLoopsVirtualClock) {
  DispatchQueue queue("PIXABAY_BACKGROUND");
  std::atomic<bool> fired{false};
  queue.after(2.0, [&] { fired = queue.isCurrent(); });

  // One millisecond short of the delay nothing may fire; the flush would bring out a task that had
  // been queued too early.
  RunLoop::main().advance(1.999);
  flush(queue);
  EXPECT_FALSE(fired);

  RunLoop::main().advance(0.001);
  // The task runs on the queue's own thread, so the advance alone does not prove that it has
  // finished.
  flush(queue);
  EXPECT_TRUE(fired);
}

TEST_F(DispatchQueueTest, GlobalQueueKeepsRunningWhenMoreTasksBlockThanThereAreCores) {
  // Every task waits until all have started: a pool of fixed size (one thread
  // per core) would never start the last ones.
  const int tasks = std::min(3 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 48);
  std::mutex mutex;
  std::condition_variable allStarted;
  int started = 0;
  Semaphore finished;
  auto global = DispatchQueue::global(plat::DispatchQoS::UserInitiated);
  // With 8 cores this is min(3 * 8, 48) = 24 tasks, all of them blocked at the same moment.
  for (int i = 0; i < tasks; ++i) {
    global.async([&] {
      std::unique_lock lock(mutex);
      if (++started == tasks) allStarted.notify_all();
      // The last task to start finds the condition already true and wakes the others. If the pool
      // stalls, the wait ends after 30 seconds without a signal and the test fails.
      bool everyoneStarted =
          allStarted.wait_for(lock, std::chrono::seconds(30), [&] { return started == tasks; });
      lock.unlock();
      if (everyoneStarted) finished.signal();
    });
  }
  for (int i = 0; i < tasks; ++i) ASSERT_TRUE(finished.wait(30.0)) << "task " << i;
  EXPECT_FALSE(global.isSerial());
  // Two requests for the same quality of service give handles that compare equal.
  EXPECT_TRUE(DispatchQueue::global(plat::DispatchQoS::UserInitiated) == global);
}

TEST_F(DispatchQueueTest, ASerialQueueFinishesItsWorkAfterItsLastHandleIsGone) {
  Semaphore done;
  std::vector<int> order;
  {
    DispatchQueue temporary("temporary");
    for (int i = 0; i < 50; ++i) temporary.async([&order, i] { order.push_back(i); });
    // Queued last on a serial queue, this signal arrives only after all 50 pushes are done.
    temporary.async([&done] { done.signal(); });
  }
  ASSERT_TRUE(done.wait(30.0));
  ASSERT_EQ(order.size(), 50u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(DispatchQueueTest, DispatchOnceRunsOnceAcrossThreads) {
  plat::DispatchOnce once;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  // Each thread passes a closure of its own; it is the shared guard that lets just one of them
  // run.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { once([&] { ++runs; }); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runs.load(), 1);
}

TEST(SemaphoreTest, CountsUnitsAndTimesOut) {
  Semaphore semaphore(2);
  EXPECT_TRUE(semaphore.wait(0.0));
  EXPECT_TRUE(semaphore.wait(0.0));
  // Both initial units are used up, so this wait runs into its time limit.
  EXPECT_FALSE(semaphore.wait(0.01));
  std::thread signaller([&] { semaphore.signal(); });
  EXPECT_TRUE(semaphore.wait());
  signaller.join();
}

}  // namespace
