/*
 * Runs two core services against inputs the tests control. The timer test puts the main run loop
 * on a virtual clock, so time passes only through `advance` and the number of ticks is exact. The
 * memory test writes meminfo text to temporary files and compares the figures read back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/KPSystemInfo.h"
#include "core/oZWeakTimer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "support/TempDir.h"

namespace {

struct Ticker {
  void tick() { ++ticks; }
  int ticks = 0;
};

}  // namespace

TEST(WeakTimerTest, ReleasedTargetIsNeverCalledAndItsTimerStops) {
  plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
  plat::RunLoop& loop = plat::RunLoop::main();
  auto ticker = std::make_shared<Ticker>();
  std::weak_ptr<Ticker> watch = ticker;
  const auto timer = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
      0.5, ticker, &Ticker::tick, plat::Value("user info"), true);

  // Fires fall due at 0.5 and 1.0, giving two ticks; the next is due at 1.5.
  loop.advance(1.1);
  EXPECT_EQ(ticker->ticks, 2);
  ticker.reset();
  EXPECT_TRUE(watch.expired()) << "the timer holds no reference to its target";
  // Losing the target does not invalidate the timer at once. Advancing from 1.1 to 1.6 passes the
  // fire due at 1.5, and after that the timer is invalid.
  EXPECT_TRUE(timer->isValid());
  loop.advance(0.5);
  EXPECT_FALSE(timer->isValid());
}

TEST(SystemInfoTest, FiguresComeFromTheFourPageStatesAndFailuresLeaveTheOutputs) {
  testsupport::TempDir temp;
  struct Case {
    std::string meminfo;
    bool read;
    uint64_t total;
    uint64_t used;
  };
  const std::vector<Case> cases = {
      // Wired is what no list holds: 1000 - 100 - 300 - 200 = 400 KiB.
      {"MemTotal: 1000 kB\nMemFree: 100 kB\nActive: 300 kB\nInactive: 200 kB\n", true, 1000 * 1024,
       900 * 1024},
      // Lists that overrun the total leave nothing wired.
      {"MemTotal: 500 kB\nMemFree: 100 kB\nActive: 300 kB\nInactive: 200 kB\n", true, 600 * 1024, 500 * 1024},
      {"MemTotal: 1000 kB\nMemFree: 100 kB\nActive: 300 kB\n", false, 7, 7},
      {"MemTotal: lots\nMemFree: 100 kB\nActive: 300 kB\nInactive: 200 kB\n", false, 7, 7},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto file = temp / ("meminfo" + std::to_string(i));
    std::ofstream(file) << cases[i].meminfo;
    // 7 marks an untouched output: refused text must leave both values as they were.
    uint64_t total = 7;
    uint64_t used = 7;
    EXPECT_EQ(KPSystemInfo::memoryTotalUsedFromFile(file, total, used), cases[i].read) << i;
    EXPECT_EQ(total, cases[i].total) << i;
    EXPECT_EQ(used, cases[i].used) << i;
  }
  uint64_t total = 7;
  uint64_t used = 7;
  EXPECT_FALSE(KPSystemInfo::memoryTotalUsedFromFile(temp / "missing", total, used));
  EXPECT_EQ(total, 7u);
  // With no file given the figures depend on the machine, so only their order can be asserted.
  ASSERT_TRUE(KPSystemInfo::memoryTotalUsed(total, used));
  EXPECT_GT(total, used);
  EXPECT_GT(used, 0u);
}
