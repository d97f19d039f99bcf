#include "maskscreens/oZMaskLibrary.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMoveFolderName = "oneMask";

std::optional<fs::path> sharedLibraryFolder() {
  const auto container = oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier);
  if (!container) return std::nullopt;
  return *container / oZMaskLibrary::kFolderName;
}

fs::path oldLibraryFolder() {
  return oZCommon::getLibraryFolder(false) / oZMaskLibrary::kFolderName;
}

// Copies under a temporary name first, so a half-copied item never shows up
// in the shared library under its real name.
bool copyItem(const fs::path& item, const fs::path& sharedFolder) {
  const fs::path destination = sharedFolder / item.filename();
  if (plat::FileUtils::exists(destination)) return true;
  const fs::path scratch = sharedFolder / kMoveFolderName;
  plat::FileUtils::remove(scratch);
  if (plat::FileUtils::copy(item, scratch) && plat::FileUtils::move(scratch, destination)) return true;
  plat::FileUtils::remove(scratch);
  return false;
}

bool copyItemsMissingFromShared(const fs::path& oldFolder, const fs::path& sharedFolder) {
  const std::vector<std::string> items = oZMaskLibrary::itemsInFolder(oldFolder);
  return std::all_of(items.begin(), items.end(),
                     [&](const std::string& item) { return copyItem(oldFolder / item, sharedFolder); });
}

// Masks are installed on the main thread into the old folder until the
// switch, so a last pass there catches items installed while the bulk copy
// ran; without it they would stay behind in the folder no longer read.
bool switchToSharedLibrary(const fs::path& oldFolder, const fs::path& sharedFolder) {
  bool switched = false;
  plat::DispatchQueue::main().sync([&] {
    if (!copyItemsMissingFromShared(oldFolder, sharedFolder)) return;
    KPPhotoBrowserViewController::updateMaskLibrary();
    oZSettings& settings = oZSettings::getSettings();
    settings.setUseOldMaskLibrary(false);
    settings.serialize();
    switched = true;
  });
  return switched;
}

}  // namespace

fs::path oZMaskLibrary::getMaskLibraryPath() {
  if (isMaskLibraryShared()) {
    if (auto shared = sharedLibraryFolder()) return *shared;
  }
  return oldLibraryFolder();
}

bool oZMaskLibrary::isMaskLibraryShared() {
  return !oZSettings::getSettings().useOldMaskLibrary();
}

bool oZMaskLibrary::makeMaskLibraryShared() {
  plat::DispatchQueue::global().async([] { moveMaskLibraryToSharedContainer(); });
  return true;
}

bool oZMaskLibrary::moveMaskLibraryToSharedContainer() {
  const auto sharedFolder = sharedLibraryFolder();
  std::error_code error;
  if (sharedFolder && !fs::is_directory(*sharedFolder, error)) fs::create_directory(*sharedFolder, error);
  const fs::path oldFolder = oldLibraryFolder();
  if (fs::is_regular_file(oldFolder, error)) fs::remove(oldFolder, error);
  plat::FileUtils::createDirectories(oldFolder);

  const bool allMoved = sharedFolder && fs::is_directory(*sharedFolder, error) &&
                        copyItemsMissingFromShared(oldFolder, *sharedFolder) &&
                        switchToSharedLibrary(oldFolder, *sharedFolder);
  plat::Analytics::logEvent(allMoved ? "mask_lib_made_shared" : "mask_lib_make_share_failed");
  return allMoved;
}

std::vector<std::string> oZMaskLibrary::itemsInFolder(const fs::path& folder) {
  struct Item {
    std::string name;
    fs::file_time_type iconTime;
    fs::file_time_type folderTime;
  };
  std::vector<Item> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const fs::path icon = entry.path() / kIconFileName;
    // Hidden folders are installs under way (or cut short), never items.
    if (entry.path().filename().string().starts_with(".")) continue;
    if (!entry.is_directory(error) || !fs::is_regular_file(icon, error)) continue;
    found.push_back({entry.path().filename().string(), fs::last_write_time(icon, error),
                     fs::last_write_time(entry.path(), error)});
  }
  std::sort(found.begin(), found.end(), [](const Item& a, const Item& b) {
    return std::tie(b.iconTime, b.folderTime) < std::tie(a.iconTime, a.folderTime);
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (Item& item : found) names.push_back(std::move(item.name));
  return names;
}
