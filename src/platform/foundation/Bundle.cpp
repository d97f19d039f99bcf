/*
 * Finds the resources folder and builds checked paths below it, and passes on the build's version
 * and identifier. The folder search runs once and its answer is kept for the life of the process.
 * Test overrides sit in front of it under gMutex and are read on each call, so they can be set and
 * cleared at any time.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/BuildInfo.h"
#include "platform/foundation/Log.h"

#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace plat {

namespace {

std::mutex gMutex;
fs::path gTestDirectory;      // guarded by gMutex
std::string gTestIdentifier;  // guarded by gMutex

bool isFolder(const fs::path& path) {
  // The error_code form makes a missing or unreadable path count as no folder instead of throwing.
  std::error_code error;
  return fs::is_directory(path, error);
}

fs::path searchResourceDirectory() {
  std::error_code error;
  // On Linux this link names the running executable, so the search does not depend on the current
  // directory. If it cannot be read, only the source tree is tried.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  std::vector<fs::path> candidates;
  if (!error) {
    fs::path folder = executable.parent_path();
    candidates.push_back(folder / ".." / "share" / "vorandel" / "resources");
    candidates.push_back(folder / "resources");
  }
  candidates.push_back(fs::path(BuildInfo::sourceDirectory()) / "resources");
  for (const fs::path& candidate : candidates) {
    // The first existing folder wins; canonicalising removes the ".." of the installed layout.
    if (isFolder(candidate)) return fs::weakly_canonical(candidate, error);
  }
  logWarning("No resources folder found");
  return {};
}

bool isSafeRelative(const fs::path& part) {
  if (part.is_absolute()) return false;
  // Compares whole components, so a name such as "a..b" is still allowed.
  for (const fs::path& component : part) {
    if (component == "..") return false;
  }
  return true;
}

}  // namespace

fs::path Bundle::resourceDirectory() {
  {
    std::lock_guard lock(gMutex);
    // Returned as set, without checking that the folder exists.
    if (!gTestDirectory.empty()) return gTestDirectory;
  }
  // The static is initialised once even with several threads calling, and after gMutex is
  // released. An empty result is kept too, so a folder created later is not noticed.
  static const fs::path found = searchResourceDirectory();
  return found;
}

std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                std::string_view subfolder) {
  if (name.empty()) return std::nullopt;
  std::string fileName(name);
  if (!type.empty()) {
    fileName += '.';
    fileName += type;
  }
  fs::path relative = fs::path(subfolder) / fileName;
  // The subfolder may have several levels, but the file name may not contain a slash. "icon",
  // "png" and "ui/dark" give ui/dark/icon.png, while the name "dark/icon" is refused.
  if (!isSafeRelative(relative) || fileName.find('/') != std::string::npos) return std::nullopt;
  fs::path root = resourceDirectory();
  if (root.empty()) return std::nullopt;
  fs::path candidate = root / relative;
  std::error_code error;
  if (!fs::exists(candidate, error)) return std::nullopt;
  return candidate;
}

std::string Bundle::shortVersionString() {
  return std::string(BuildInfo::version());
}

std::string Bundle::bundleVersion() {
  return std::string(BuildInfo::version());
}

std::string Bundle::bundleIdentifier() {
  // The identifier is copied while the lock is held, so a test changing it cannot disturb the
  // copy.
  std::lock_guard lock(gMutex);
  if (!gTestIdentifier.empty()) return gTestIdentifier;
  return std::string(BuildInfo::applicationIdentifier());
}

void Bundle::setBundleIdentifierForTesting(std::string identifier) {
  std::lock_guard lock(gMutex);
  gTestIdentifier = std::move(identifier);
}

void Bundle::setResourceDirectoryForTesting(const fs::path& directory) {
  std::lock_guard lock(gMutex);
  gTestDirectory = directory;
}

}  // namespace plat
