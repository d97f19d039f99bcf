#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "platform/foundation/ProcessCaches.h"
#include "support/FreshDataFolderPerTest.h"
#include "support/IsolatedHome.h"
#include "support/Reports.h"

// Every test program starts here, so that a broken invariant or GPU misuse
// fails whichever test caused it, and no test sees the user's files: the
// program runs in a home of its own and each test in a fresh data folder. As
// in the editor, the screens and panels the process kept go before main
// returns, not in static destruction.
int main(int argc, char** argv) {
  const testsupport::IsolatedHome home;
  if (const auto refusal = home.refusal(); !refusal.empty()) {
    std::fprintf(stderr, "Not starting the tests: %s\n", refusal.c_str());
    return 2;
  }
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      std::make_unique<testsupport::FreshDataFolderPerTest>(home.root()).release());
  testsupport::installReportHandlers();
  const int status = RUN_ALL_TESTS();
  plat::ProcessCaches::emptyAll();
  return status;
}
