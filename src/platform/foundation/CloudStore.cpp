/*
 * Keeps uploads as files in a folder under the library directory. A remote path is first reduced
 * to a plain relative path, then joined to the store folder; upload creates the parent folders and
 * replaces the file atomically.
 */
#include "platform/foundation/CloudStore.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <mutex>

namespace fs = std::filesystem;

namespace plat {

namespace {

// Lets one upload at a time create folders and write.
std::mutex gMutex;

// Plain names only, "." components dropped.
std::optional<fs::path> sanitised(std::string_view remotePath) {
  // A NUL is refused because system calls would end the path there and use a shorter name than the
  // one given.
  if (remotePath.empty() || remotePath.front() == '/' || remotePath.find('\0') != std::string_view::npos)
    return std::nullopt;
  fs::path result;
  for (const fs::path& component : fs::path(remotePath)) {
    // ".." is refused, not resolved, even where it would stay inside: "a/../b" fails, while
    // "a/./b/" becomes a/b.
    if (component == "..") return std::nullopt;
    if (component.empty() || component == ".") continue;
    result /= component;
  }
  // Paths such as "." have no component left and would name the store folder itself.
  if (result.empty()) return std::nullopt;
  return result;
}

}  // namespace

fs::path CloudStore::storeDirectory() {
  return Paths::libraryDirectory() / "CloudStore";
}

std::optional<fs::path> CloudStore::localPathFor(std::string_view remotePath) {
  auto relative = sanitised(remotePath);
  if (!relative) return std::nullopt;
  return storeDirectory() / *relative;
}

bool CloudStore::upload(std::string_view remotePath, std::span<const std::uint8_t> bytes) {
  auto destination = localPathFor(remotePath);
  if (!destination) {
    logWarning("Cloud store: refused the remote path \"{}\"", remotePath);
    return false;
  }
  std::lock_guard lock(gMutex);
  std::error_code error;
  // AtomicFile needs the folder to exist. Folders that are already there are not an error.
  fs::create_directories(destination->parent_path(), error);
  if (error) {
    logWarning("Cloud store: cannot create {}: {}", destination->parent_path().string(), error.message());
    return false;
  }
  return AtomicFile::write(*destination, bytes);
}

}  // namespace plat
