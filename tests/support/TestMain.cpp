#include <gtest/gtest.h>

#include "support/Reports.h"

// Every test program starts here, so that a broken invariant or GPU misuse
// fails whichever test caused it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installReportHandlers();
  return RUN_ALL_TESTS();
}
