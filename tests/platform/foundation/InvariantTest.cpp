#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Invariant.h"
#include "platform/foundation/Log.h"
#include "support/Reports.h"

namespace {

// Without a handler a report is an error line naming the place and the
// values; a handler takes it instead. (Test programs keep a failing handler
// installed, so this test puts it back.)
TEST(InvariantTest, ReportsLogWithContextUnlessAHandlerTakesThem) {
  std::vector<std::string> lines;
  plat::setLogSink([&](plat::LogLevel level, std::string_view line) {
    if (level == plat::LogLevel::Error) lines.emplace_back(line);
  });
  plat::setInvariantHandler({});
  plat::reportInvariant("KPThing::move", "index {} outside {} items", 7, 3);
  std::vector<std::string> handled;
  plat::setInvariantHandler([&](std::string_view where, std::string_view what) {
    handled.push_back(std::string(where) + "|" + std::string(what));
  });
  plat::reportInvariant("KPThing::undo", "nothing to undo");
  plat::setLogSink({});
  testsupport::installReportHandlers();

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("KPThing::move"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("index 7 outside 3 items"), std::string::npos) << lines[0];
  EXPECT_EQ(handled, std::vector<std::string>{"KPThing::undo|nothing to undo"});
}

// The test programs' handler: an unexpected report fails the running test.
TEST(InvariantTest, AnUnexpectedReportFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(plat::reportInvariant("KPThing::move", "index 9 outside 2 items"),
                          "invariant broken in KPThing::move: index 9 outside 2 items");
  testsupport::ExpectedReports reports;
  plat::reportInvariant("KPThing::move", "expected this time");
  EXPECT_EQ(reports.takeInvariant("KPThing::move"), 1);
}

}  // namespace
