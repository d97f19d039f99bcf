/*
 * Keeps a process-wide list of folder paths behind a mutex: each object adds its path when built
 * and removes one equal entry when destroyed, so a folder named twice stays listed until both
 * objects are gone. Queries are normalised like the stored paths and compared as text, without
 * touching the disk.
 */
#include "platform/foundation/ScratchFolder.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace plat {

namespace {

std::mutex gMutex;
std::vector<std::filesystem::path> gFolders;

std::filesystem::path normalised(const std::filesystem::path& path) {
  auto result = path.lexically_normal();
  // "a/b/" and "a/b" name the same folder.
  if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
  return result;
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Comparing whole components keeps "/tmp/ab" out of "/tmp/a"; the folder itself is not inside,
  // since the path must have a component left over.
  const auto mismatch = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return mismatch.first == folder.end() && mismatch.second != path.end();
}

}  // namespace

ScratchFolder::ScratchFolder(std::filesystem::path folder) : folder_(normalised(folder)) {
  std::lock_guard lock(gMutex);
  gFolders.push_back(folder_);
}

ScratchFolder::~ScratchFolder() {
  std::lock_guard lock(gMutex);
  const auto at = std::find(gFolders.begin(), gFolders.end(), folder_);
  if (at != gFolders.end()) gFolders.erase(at);
}

bool ScratchFolder::contains(const std::filesystem::path& path) {
  const auto file = normalised(path);
  std::lock_guard lock(gMutex);
  return std::any_of(gFolders.begin(), gFolders.end(),
                     [&file](const auto& folder) { return !folder.empty() && isInside(file, folder); });
}

}  // namespace plat
