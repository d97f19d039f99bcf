#pragma once

#include <filesystem>

namespace testsupport {

// A file of the source tree (goldens, fixtures): under VORANDEL_TEST_SOURCE_DIR
// where ctest sets it, else under the tree the program was built from, so a
// test program run by hand finds it as well.
std::filesystem::path sourcePath(const std::filesystem::path& relative);

}  // namespace testsupport
