/*
 * Creates a uniquely named folder and deletes it with its owner.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "vorandel-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the pattern must be writable.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = std::filesystem::canonical(pattern, error);
  if (error) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload reports failed removals without throwing from the destructor.
  std::filesystem::remove_all(path_, error);
}

}  // namespace testsupport
