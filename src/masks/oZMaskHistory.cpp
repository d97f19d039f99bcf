#include "masks/oZMaskHistory.h"

#include <string>
#include <system_error>

#include "core/oZCommon.h"
#include "platform/foundation/Log.h"

namespace {

bool isStepFile(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return entry.is_regular_file() && name.starts_with("mask") && name.ends_with(".mask");
}

void removeLogged(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) plat::logWarning("Could not delete {}: {}", path.string(), error.message());
}

}  // namespace

std::optional<std::filesystem::path> oZMaskHistory::getStartMakFilePath() const {
  // The session store hands the current session's name to the path service.
  if (oZCommon::sessionFolder().empty()) return std::nullopt;
  return oZCommon::getLibraryPathForFileForSession(kStartMaskFileName, true);
}

void oZMaskHistory::resetHistory() {
  if (oZCommon::sessionFolder().empty()) return;
  const auto folder = oZCommon::getLibraryFolder(true);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (isStepFile(entry)) removeLogged(entry.path());
  }
  removeLogged(oZCommon::getLibraryPathForFileForSession(kHistoryFileName, true));
  removeLogged(oZCommon::getLibraryPathForFileForSession(kStartMaskFileName, true));
}
