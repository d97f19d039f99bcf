/*
 * Drives the shutdown paths from ordinary tests: a child process exits with a static object still
 * in use, caches are emptied through ProcessCaches::emptyAll, and a worker pool is waited for with
 * a time limit. A ProcessCache takes part in emptying from its construction to its destruction
 * without being registered by the test. Values that note their own release make the order and the
 * moment of emptying visible.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/foundation/ProcessCaches.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/WorkerPool.h"
#include "support/Reports.h"

// How the end of the process treats what is still alive: the services that
// destructors reach outlive every static, and the caches of the program's
// objects are emptied by the program before main returns.

namespace {

using plat::ProcessCache;
using plat::ProcessCaches;

// Reaches every service from its destructor, as views and observers do.
struct LateUser {
  ~LateUser() {
    auto& center = plat::NotificationCenter::defaultCenter();
    // Removed before the post below, so the observer registered for this object is not called
    // while the object is being destroyed.
    center.removeObserver(this);
    center.post("LateUserReleased", this);
    plat::DispatchQueue::main().async([] {});
    plat::RunLoop::main().perform([] {});
    plat::logInfo("released at exit");
  }
};

[[noreturn]] void exitWithALateUser() {
  // Made before the services' first use below, so it is destroyed after
  // them unless they are never destroyed.
  static LateUser user;
  plat::NotificationCenter::defaultCenter().addObserver(&user, "LateUserReleased", nullptr,
                                                        [](const plat::Notification&) {});
  plat::DispatchQueue::main().async([] {});
  // std::exit runs the destructors of statics, which is what brings ~LateUser into play; ending
  // the process by abort would skip them.
  std::exit(0);
}

TEST(ProcessEndTest, ServicesStillWorkForObjectsReleasedInStaticDestruction) {
  // This style starts the test program afresh for the child instead of going on from a bare fork,
  // which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithALateUser(), ::testing::ExitedWithCode(0), "");
}

// Records the order in which values of a cache are released.
struct Tracked {
  Tracked(std::string trackedName, std::shared_ptr<std::vector<std::string>> releases)
      : name(std::move(trackedName)), released(std::move(releases)) {}
  ~Tracked() { released->push_back(name); }
  std::string name;
  // Shared, so that the list is still there for whichever value is released last.
  std::shared_ptr<std::vector<std::string>> released;
};

TEST(ProcessEndTest, EmptyingReleasesEveryCacheNewestFirstAndAgainAfterARefill) {
  auto released = std::make_shared<std::vector<std::string>>();
  ProcessCache<std::shared_ptr<Tracked>> older;
  ProcessCache<std::shared_ptr<Tracked>> newer;
  *older = std::make_shared<Tracked>("older", released);
  *newer = std::make_shared<Tracked>("newer", released);

  // "older" was made and filled first, so the expected release order is the reverse of that.
  ProcessCaches::emptyAll();
  EXPECT_EQ(*released, (std::vector<std::string>{"newer", "older"}));
  EXPECT_EQ(*older, nullptr);
  EXPECT_EQ(*newer, nullptr);

  *older = std::make_shared<Tracked>("refilled", released);
  // Emptying must leave a cache in use: one filled again is emptied again. The list already holds
  // two names, hence the look at its last entry.
  ProcessCaches::emptyAll();
  EXPECT_EQ(released->back(), "refilled");
}

TEST(ProcessEndTest, AValueReleasedByEmptyingFindsItsCacheAlreadyEmpty) {
  struct SeesCache {
    ProcessCache<std::shared_ptr<SeesCache>>* cache = nullptr;
    bool* sawEmpty = nullptr;
    // Runs while the cache is letting this value go, so it sees null only if the value was taken
    // out of the cache before its release.
    ~SeesCache() { *sawEmpty = **cache == nullptr; }
  };
  ProcessCache<std::shared_ptr<SeesCache>> cache;
  bool sawEmpty = false;
  *cache = std::make_shared<SeesCache>(SeesCache{&cache, &sawEmpty});
  // The temporary handed to make_shared has already run the same destructor, but the cache was
  // filled by then and it wrote false. Only the release by emptyAll can write true.
  ProcessCaches::emptyAll();
  EXPECT_TRUE(sawEmpty);
}

TEST(ProcessEndTest, ACacheGoneIsNoLongerEmptied) {
  auto released = std::make_shared<std::vector<std::string>>();
  {
    ProcessCache<std::shared_ptr<Tracked>> gone;
    *gone = std::make_shared<Tracked>("gone", released);
  }
  ASSERT_EQ(*released, std::vector<std::string>{"gone"});
  ProcessCaches::emptyAll();
  // Still a single entry: the value went with its cache and is not released a second time.
  EXPECT_EQ(*released, std::vector<std::string>{"gone"});
}

TEST(ProcessEndTest, EmptyingOffTheMainThreadIsReportedAndLeavesTheCaches) {
  ProcessCache<std::shared_ptr<int>> cache;
  *cache = std::make_shared<int>(7);
  testsupport::ExpectedReports reports;
  std::thread([] { ProcessCaches::emptyAll(); }).join();
  EXPECT_EQ(reports.takeInvariant("ProcessCaches::emptyAll"), 1);
  ASSERT_NE(*cache, nullptr);
  EXPECT_EQ(**cache, 7);
}

TEST(ProcessEndTest, WaitingForTheWorkerPoolCoversRunningAndQueuedJobsAndGivesUpOnABlockedOne) {
  plat::WorkerPool pool;
  std::atomic<int> finished = 0;
  for (int i = 0; i < 3; ++i) {
    pool.submit([&finished] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++finished;
    });
  }
  // Each job sleeps 50 ms, so work is still running or queued when the wait begins.
  ASSERT_TRUE(pool.waitUntilIdle(30));
  EXPECT_EQ(finished, 3);

  plat::Semaphore release;
  pool.submit([&release] { release.wait(); });
  EXPECT_FALSE(pool.waitUntilIdle(0.05));
  release.signal();
  // Besides checking the pool, this wait keeps the semaphore, which is destroyed before the pool,
  // alive until the job has finished with it.
  EXPECT_TRUE(pool.waitUntilIdle(30));
}

}  // namespace
