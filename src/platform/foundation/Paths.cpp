#include "platform/foundation/Paths.h"

#include "platform/foundation/Log.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace plat {

namespace {

std::mutex gMutex;
fs::path gDataDirectory;  // guarded by gMutex

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The folder that replaces every default, or empty.
fs::path overrideDirectory() {
  std::lock_guard lock(gMutex);
  if (!gDataDirectory.empty()) return gDataDirectory;
  return environment(std::string(Paths::kDataDirectoryVariable).c_str());
}

fs::path defaultDataRoot() {
  std::string xdg = environment("XDG_DATA_HOME");
  if (!xdg.empty() && fs::path(xdg).is_absolute()) return fs::path(xdg) / "vorandel";
  std::string home = environment("HOME");
  if (home.empty()) home = "/tmp";
  return fs::path(home) / ".local" / "share" / "vorandel";
}

fs::path ensured(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error)) logError("Cannot create folder {}", folder.string());
  return folder;
}

fs::path inDataFolder(std::string_view name) {
  fs::path root = overrideDirectory();
  if (root.empty()) root = defaultDataRoot();
  return ensured(root / name);
}

// A shared temporary folder could have been made (or replaced by a link) by
// another user: use it only when it is a real folder of ours, private to us.
bool isPrivateFolderOfOurs(const fs::path& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

fs::path sharedTemporaryDirectory() {
  std::string base = environment("TMPDIR");
  if (base.empty() || !fs::path(base).is_absolute()) base = "/tmp";
  fs::path folder = fs::path(base) / ("vorandel-" + std::to_string(getuid()));
  mkdir(folder.c_str(), 0700);
  if (isPrivateFolderOfOurs(folder)) return folder;
  static std::string fallback;  // made once per process, guarded by gMutex
  std::lock_guard lock(gMutex);
  if (fallback.empty() || !isPrivateFolderOfOurs(fallback)) {
    std::string pattern = (fs::path(base) / "vorandel-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) fallback = pattern;
    logWarning("{} is not a private folder of ours; using {}", folder.string(), fallback);
  }
  return fallback;
}

}  // namespace

fs::path Paths::libraryDirectory() {
  return inDataFolder("Library");
}

fs::path Paths::documentsDirectory() {
  return inDataFolder("Documents");
}

fs::path Paths::groupContainerDirectory() {
  return inDataFolder(kGroupContainerName);
}

fs::path Paths::temporaryDirectory() {
  fs::path root = overrideDirectory();
  if (!root.empty()) return ensured(root / "tmp");
  return sharedTemporaryDirectory();
}

void Paths::setDataDirectory(const fs::path& directory) {
  std::error_code error;
  // A relative --data-dir means the same folder after a change of directory.
  fs::path absolute = directory.empty() ? directory : fs::absolute(directory, error);
  std::lock_guard lock(gMutex);
  gDataDirectory = error ? directory : absolute;
}

}  // namespace plat
