/*
 * Resolves test data paths against a root looked up afresh on each call.
 */
#include "support/SourceTree.h"

#include <cstdlib>

#include "platform/foundation/BuildInfo.h"

namespace testsupport {

std::filesystem::path sourcePath(const std::filesystem::path& relative) {
  const char* root = std::getenv("VORANDEL_TEST_SOURCE_DIR");
  // A variable set to an empty string counts as unset.
  const std::filesystem::path base =
      root && *root ? std::filesystem::path(root) : std::filesystem::path(plat::BuildInfo::sourceDirectory());
  return base / relative;
}

}  // namespace testsupport
