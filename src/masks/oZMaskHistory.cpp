#include "masks/oZMaskHistory.h"

#include "core/oZCommon.h"

std::optional<std::filesystem::path> oZMaskHistory::getStartMakFilePath() const {
  // The session store hands the current session's name to the path service.
  if (oZCommon::sessionFolder().empty()) return std::nullopt;
  return oZCommon::getLibraryPathForFileForSession(kStartMaskFileName, true);
}
