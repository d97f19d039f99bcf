/*
 * Adds up a folder tree by walking it recursively and asking lstat for each entry, so a link
 * counts with its own size and not its target's. The total is in bytes.
 */
#include "core/FileManagerUtils.h"

#include <sys/stat.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

uint64_t entrySize(const fs::path& path, std::error_code& error) {
  struct stat attributes {};
  if (::lstat(path.c_str(), &attributes) != 0) {
    error = std::error_code(errno, std::generic_category());
    return 0;
  }
  return static_cast<uint64_t>(attributes.st_size);
}

}  // namespace

uint64_t sizeForFolderAtPath(const fs::path& folder, std::error_code& error) {
  std::error_code status;
  // symlink_status does not follow the path itself, so a link to a folder also gives 0.
  if (!fs::is_directory(fs::symlink_status(folder, status))) return 0;
  uint64_t total = 0;
  // A subfolder that denies access still adds its own size; only its contents are left out.
  fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, status);
  if (status) {
    error = status;
    return 0;
  }
  for (auto it = entries; it != fs::recursive_directory_iterator(); it.increment(status)) {
    total += entrySize(it->path(), error);
    if (status) {
      error = status;
      break;
    }
  }
  return total;
}
