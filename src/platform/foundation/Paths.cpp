#include "platform/foundation/Paths.h"

#include "platform/foundation/Log.h"

#include <stdlib.h>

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

// Inside the data folder, so that each data folder's temporary files are
// its own: the start clears what a crash left there without touching
// another editor's.
fs::path Paths::temporaryDirectory() {
  return inDataFolder("tmp");
}

void Paths::setDataDirectory(const fs::path& directory) {
  std::error_code error;
  // A relative --data-dir means the same folder after a change of directory.
  fs::path absolute = directory.empty() ? directory : fs::absolute(directory, error);
  std::lock_guard lock(gMutex);
  gDataDirectory = error ? directory : absolute;
}

}  // namespace plat
