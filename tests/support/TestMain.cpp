#include <gtest/gtest.h>

#include "platform/foundation/ProcessCaches.h"
#include "support/Reports.h"

// Every test program starts here, so that a broken invariant or GPU misuse
// fails whichever test caused it. As in the editor, the screens and panels
// the process kept go before main returns, not in static destruction.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installReportHandlers();
  const int status = RUN_ALL_TESTS();
  plat::ProcessCaches::emptyAll();
  return status;
}
