/*
 * Tests three sinks that write to local files: an event log, a crash report and an upload store.
 * The fixture points the data directory at a temporary folder, so each test calls a sink and then
 * reads the resulting file back from there. Crash reporter state is static and outlives a test,
 * which is why it is cleared on both sides.
 */
#include "platform/foundation/Analytics.h"
#include "platform/foundation/CloudStore.h"
#include "platform/foundation/CrashReporter.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

class LocalSinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::setDataDirectory(dir.path());
    CrashReporter::resetForTesting();
  }
  void TearDown() override {
    // Cleared while the data directory still points at the temporary folder, which is removed only
    // later, when the fixture is destroyed.
    CrashReporter::resetForTesting();
    Paths::setDataDirectory({});
  }

  // A missing log reads as no lines. A line that is not valid JSON fails the test but does not
  // stop the reading, so that all bad lines are reported.
  std::vector<Value> analyticsLines() const {
    std::vector<Value> lines;
    std::istringstream text(FileUtils::readText(Analytics::logFilePath()).value_or(""));
    for (std::string line; std::getline(text, line);) {
      auto value = Json::parse(line);
      EXPECT_TRUE(value.has_value()) << line;
      if (value) lines.push_back(*value);
    }
    return lines;
  }

  testsupport::TempDir dir;
};

TEST_F(LocalSinksTest, AnalyticsAppendsOneJsonLinePerEventFromManyThreads) {
  EXPECT_EQ(Analytics::logFilePath(), dir / "Library" / "Diagnostics" / "analytics.jsonl");
  ASSERT_TRUE(Analytics::logEvent("tool_used", Value::dictionary({{"tool", "Match Layer Color"}})));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i)
        Analytics::logEvent("memory_mismatch24", Value::dictionary({{"n", t * 100 + i}}));
    });
  }
  for (auto& thread : threads) thread.join();
  auto lines = analyticsLines();
  // One event from before the threads plus 4 times 25 makes 101. Interleaved writes would break a
  // line or lose one.
  ASSERT_EQ(lines.size(), 101u);
  // Only the first line has a known position, since it was written before the threads started.
  EXPECT_EQ(lines[0]["event"].asString(), "tool_used");
  EXPECT_EQ(lines[0]["parameters"], Value::dictionary({{"tool", "Match Layer Color"}}));
  EXPECT_TRUE(lines[0]["time"].isReal());
  EXPECT_FALSE(Analytics::logEvent("bad", Value::array({1})));
  ASSERT_TRUE(Analytics::logEvent("switched_to_kova"));
  EXPECT_FALSE(analyticsLines().back().contains("parameters"));
}

TEST_F(LocalSinksTest, CrashReporterKeepsKeysAndLinesInAFileWrittenOnEveryChange) {
  CrashReporter::setCustomKey("crash_num_sessions", 3);
  CrashReporter::setCustomKey("crash_mask_path", "/some/path");
  CrashReporter::setCustomKey("crash_num_sessions", 4);
  CrashReporter::log("All gone wrong, layer index = 5, total = 2");
  auto report = PropertyList::read(CrashReporter::reportFilePath());
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ((*report)["keys"],
            Value::dictionary({{"crash_num_sessions", 4}, {"crash_mask_path", "/some/path"}}));
  EXPECT_EQ((*report)["log"], Value::array({"All gone wrong, layer index = 5, total = 2"}));

  // A null value removes the key.
  CrashReporter::setCustomKey("crash_mask_path", Value());
  EXPECT_EQ(CrashReporter::customKeys(), Value::dictionary({{"crash_num_sessions", 4}}));
  // Logs ten lines more than the limit, so the oldest are dropped and the last one kept is number
  // kMaxLogLines + 9.
  for (std::size_t i = 0; i < CrashReporter::kMaxLogLines + 10; ++i)
    CrashReporter::log("line " + std::to_string(i));
  report = PropertyList::read(CrashReporter::reportFilePath());
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ((*report)["log"].size(), CrashReporter::kMaxLogLines);
  EXPECT_EQ((*report)["log"][CrashReporter::kMaxLogLines - 1].asString(),
            "line " + std::to_string(CrashReporter::kMaxLogLines + 9));
}

TEST_F(LocalSinksTest, CloudStoreWritesUnderTheStoreAndRefusesEscapingPaths) {
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(CloudStore::upload("SHADER_abc", bytes));
  ASSERT_TRUE(CloudStore::upload("sessions/./SESSION_1.json", bytes));
  EXPECT_EQ(FileUtils::readFile(dir / "Library" / "CloudStore" / "SHADER_abc"), bytes);
  EXPECT_EQ(FileUtils::readFile(dir / "Library" / "CloudStore" / "sessions" / "SESSION_1.json"), bytes);
  // The last two paths contain no escape but resolve to the store folder itself, which is not a
  // file name.
  for (const char* bad : {"../escape", "a/../../escape", "/etc/escape", "", ".", "a/.."}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(CloudStore::upload(bad, bytes));
  }
  EXPECT_FALSE(fs::exists(dir / "Library" / "escape"));
  EXPECT_FALSE(fs::exists(dir / "escape"));
}

}  // namespace
}  // namespace plat
