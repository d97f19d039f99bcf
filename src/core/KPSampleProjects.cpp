/*
 * Unpacks bundled session archives into the library folder and counts those present. The saved
 * flag guards only the batch call; a single install goes by whether its folder exists, so it can
 * run on its own.
 */
#include "core/KPSampleProjects.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/oZCommon.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHistoryFileName = "historyFile";

// The name becomes a path component under the library folder; a slash or a dot name would lead to
// a different folder.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

void KPSampleProjects::installSampleProjects(const AppInfoFlag& flag) {
  if (flag.copySampleProjectDone()) return;
  flag.setCopySampleProjectDone(true);
  flag.serializeAppData();
  for (const char* name : kSampleNames) installSampleProject(name);
}

bool KPSampleProjects::installSampleProject(const std::string& name) {
  if (!isPlainName(name)) return false;
  const auto resource = plat::Bundle::pathForResource(name, kResourceType);
  const fs::path folder = oZCommon::getLibraryFolder(false) / name;
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link under this name blocks the
  // install.
  if (!resource || fs::exists(fs::symlink_status(folder, error))) return false;
  // Extraction unpacks beside the folder and renames it into place whole.
  if (plat::ZipArchive::Result result = plat::ZipArchive::extract(*resource, folder); !result) {
    plat::logError("Sample project {} not installed: {}", name, result.error);
    return false;
  }
  // The sample then sorts as the most recently used session.
  fs::last_write_time(folder / kHistoryFileName, fs::file_time_type::clock::now(), error);
  // Failing to set the time is ignored, since the session is already in place.
  return true;
}

int KPSampleProjects::sampleProjectsInstalled() {
  const fs::path root = oZCommon::getLibraryFolder(false);
  int count = 0;
  std::error_code error;
  for (const char* name : kSampleNames) count += fs::is_directory(root / name, error) ? 1 : 0;
  return count;
}
