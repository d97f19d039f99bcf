/*
 * Points the data directory at a newly numbered folder when a test starts and clears that setting
 * when it ends.
 */
#include "support/FreshDataFolderPerTest.h"

#include <string>

#include "platform/foundation/Paths.h"

namespace testsupport {

void FreshDataFolderPerTest::OnTestStart(const ::testing::TestInfo&) {
  plat::Paths::setDataDirectory(root_ / "tests" / std::to_string(++started_));
}

void FreshDataFolderPerTest::OnTestEnd(const ::testing::TestInfo&) {
  plat::Paths::setDataDirectory({});
}

}  // namespace testsupport
