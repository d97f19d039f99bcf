/*
 * Keeps the library of saved masks, one folder per item, and lists, loads, saves and deletes them.
 * The library lives either in the app's own library folder or in the shared group container; a
 * stored setting decides, and the move to the container flips it only after the items have been
 * copied. An instance fixes its path when constructed and addresses items by their position in a
 * cached list of folder names. Loading an item also makes its folder the current one, which the
 * file paths are then built from. Saving and deleting change both the disk and the cached list.
 */
#include "maskscreens/oZMaskLibrary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

#include "core/KPPackageInstaller.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage8Bit.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayerStack.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "maskscreens/oZMaskItem.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/imageio/ImageSource.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMoveFolderName = "oneMask";

std::optional<fs::path> sharedLibraryFolder() {
  const auto container = oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier);
  if (!container) return std::nullopt;
  return *container / oZMaskLibrary::kFolderName;
}

// A rename makes a finished folder appear under its real name in one step; it does not copy
// between file systems, so source and target must be on the same one.
bool renameIntoPlace(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

fs::path oldLibraryFolder() {
  return oZCommon::getLibraryFolder(false) / oZMaskLibrary::kFolderName;
}

// Copies under a temporary name first, so a half-copied item never shows up
// in the shared library under its real name.
bool copyItem(const fs::path& item, const fs::path& sharedFolder) {
  const fs::path destination = sharedFolder / item.filename();
  // An item already there counts as copied, which lets a second pass or a repeated run carry on
  // where the last one stopped.
  if (plat::FileUtils::exists(destination)) return true;
  const fs::path scratch = sharedFolder / kMoveFolderName;
  // Clears what an interrupted run may have left, since the same scratch name is reused for each
  // item.
  plat::FileUtils::remove(scratch);
  if (plat::FileUtils::copy(item, scratch) && plat::FileUtils::move(scratch, destination)) return true;
  plat::FileUtils::remove(scratch);
  return false;
}

bool copyItemsMissingFromShared(const fs::path& oldFolder, const fs::path& sharedFolder) {
  const std::vector<std::string> items = oZMaskLibrary::itemsInFolder(oldFolder);
  // Stops at the first item that fails. An empty old library yields true, so it can still be
  // switched.
  return std::all_of(items.begin(), items.end(),
                     [&](const std::string& item) { return copyItem(oldFolder / item, sharedFolder); });
}

// Masks are installed on the main thread into the old folder until the
// switch, so a last pass there catches items installed while the bulk copy
// ran; without it they would stay behind in the folder no longer read.
bool switchToSharedLibrary(const fs::path& oldFolder, const fs::path& sharedFolder) {
  bool switched = false;
  // Blocks until the main queue has run the block, so the captured locals stay valid and the
  // result is set on return. Calling this from the main thread would deadlock.
  plat::DispatchQueue::main().sync([&] {
    if (!copyItemsMissingFromShared(oldFolder, sharedFolder)) return;
    KPPhotoBrowserViewController::updateMaskLibrary();
    oZSettings& settings = oZSettings::getSettings();
    settings.setUseOldMaskLibrary(false);
    // Reached only after the last pass succeeded; on failure the setting is untouched and the old
    // folder stays in use.
    settings.serialize();
    switched = true;
  });
  return switched;
}

}  // namespace

fs::path oZMaskLibrary::getMaskLibraryPath() {
  if (isMaskLibraryShared()) {
    // Without a container the path falls back to the old folder even though the setting says
    // shared.
    if (auto shared = sharedLibraryFolder()) return *shared;
  }
  return oldLibraryFolder();
}

bool oZMaskLibrary::isMaskLibraryShared() {
  return !oZSettings::getSettings().useOldMaskLibrary();
}

bool oZMaskLibrary::makeMaskLibraryShared() {
  // The result only says that the move was queued; whether it worked shows later in the setting
  // and the logged event.
  plat::DispatchQueue::global().async([] { moveMaskLibraryToSharedContainer(); });
  return true;
}

bool oZMaskLibrary::moveMaskLibraryToSharedContainer() {
  const auto sharedFolder = sharedLibraryFolder();
  std::error_code error;
  if (sharedFolder && !fs::is_directory(*sharedFolder, error)) fs::create_directory(*sharedFolder, error);
  const fs::path oldFolder = oldLibraryFolder();
  // A plain file under the folder's name would stand in the way of creating the directory.
  if (fs::is_regular_file(oldFolder, error)) fs::remove(oldFolder, error);
  plat::FileUtils::createDirectories(oldFolder);

  // The operands run in order and stop at the first failure: the bulk copy happens on this
  // background thread, and only then does the short final pass occupy the main one. Items are
  // copied, not removed, so the old folder keeps its contents.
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
  // With an error code a missing or unreadable folder gives an empty loop instead of an exception,
  // and so an empty list.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const fs::path icon = entry.path() / kIconFileName;
    // Hidden folders are installs under way (or cut short), never items.
    if (entry.path().filename().string().starts_with(".")) continue;
    if (!entry.is_directory(error) || !fs::is_regular_file(icon, error)) continue;
    found.push_back({entry.path().filename().string(), fs::last_write_time(icon, error),
                     fs::last_write_time(entry.path(), error)});
  }
  std::sort(found.begin(), found.end(), [](const Item& a, const Item& b) {
    // The operands are swapped to sort newest first: an icon written at 12:00 comes before one
    // from 10:00. The folder time decides only between equal icon times.
    return std::tie(b.iconTime, b.folderTime) < std::tie(a.iconTime, a.folderTime);
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (Item& item : found) names.push_back(std::move(item.name));
  return names;
}

oZMaskLibrary::oZMaskLibrary() : oZMaskLibrary(getMaskLibraryPath()) {}

oZMaskLibrary::oZMaskLibrary(fs::path libPath) : mMaskLibPath(std::move(libPath)) {
  std::error_code error;
  if (fs::is_regular_file(mMaskLibPath, error)) fs::remove(mMaskLibPath, error);
  plat::FileUtils::createDirectories(mMaskLibPath);
  // Listed once here; items that others add to the folder later do not show up until the list is
  // read again.
  retriveMasksInFolder(mMaskLibPath);
}

void oZMaskLibrary::retriveMasksInFolder(const fs::path& folder) {
  mMaskFolders = itemsInFolder(folder);
}

std::string oZMaskLibrary::getUniqueName() {
  return oZUtility::getUUID();
}

std::optional<fs::path> oZMaskLibrary::getFolderAtIndex(int32_t index) const {
  if (!isValidIndex(index)) return std::nullopt;
  return mMaskLibPath / mMaskFolders[static_cast<size_t>(index)];
}

std::optional<fs::path> oZMaskLibrary::selectItem(int32_t index) {
  auto folder = getFolderAtIndex(index);
  // An invalid index leaves the previous selection in place.
  if (folder) mCurrentMaskFolder = *folder;
  return folder;
}

std::optional<plat::graphics::Image> oZMaskLibrary::loadImageAtIndex(int32_t index, const char* fileName) {
  // Selecting comes first because the path on the next lines is built from the current folder, so
  // even fetching an icon changes the selection.
  if (!selectItem(index)) return std::nullopt;
  const auto source =
      plat::imageio::ImageSource::createWithFile(pathWithFileNameForCurrentMaskFolder(fileName));
  if (!source) return std::nullopt;
  return source->createImage();
}

std::optional<plat::graphics::Image> oZMaskLibrary::getIconImageAtIndex(int32_t index) {
  return loadImageAtIndex(index, kIconFileName);
}

std::optional<plat::graphics::Image> oZMaskLibrary::getFullImageAtIndex(int32_t index) {
  return loadImageAtIndex(index, kImageFileName);
}

std::unique_ptr<oZImage8Bit> oZMaskLibrary::getMaskAtIndex(int32_t index) {
  if (!selectItem(index)) return nullptr;
  auto mask = std::make_unique<oZImage8Bit>();
  if (!mask->deserializeCompressedFromPath(pathWithFileNameForCurrentMaskFolder(kAlphaFileName)))
    return nullptr;
  return mask;
}

std::optional<plat::Value> oZMaskLibrary::getInfoAtIndex(int32_t index) {
  if (!selectItem(index)) return std::nullopt;
  const fs::path info = pathWithFileNameForCurrentMaskFolder(kInfoFileName);
  if (!plat::FileUtils::exists(info)) return std::nullopt;
  auto list = plat::PropertyList::read(info);
  // A missing, unreadable or non-dictionary info file gives the same empty result, so callers
  // cannot tell these cases apart.
  if (!list || !list->isDictionary()) return std::nullopt;
  return list;
}

plat::Size oZMaskLibrary::getFlipsAtIndex(int32_t index) {
  const auto info = getInfoAtIndex(index);
  if (!info) return {};
  const auto flag = [&](const char* key) {
    const plat::Value* value = info->find(key);
    return value && value->asBool() ? 1.0 : 0.0;
  };
  // The size is only a pair of flags: width 1 means flipped horizontally, height 1 flipped
  // vertically. A missing key counts as 0.
  return {flag("fgFlippedH"), flag("fgFlippedV")};
}

std::string oZMaskLibrary::getDateAtIndex(int32_t index) const {
  // Takes the folder without selecting it, so asking for a date leaves the current item alone.
  const auto folder = getFolderAtIndex(index);
  const auto date = folder ? plat::FileUtils::modificationDate(*folder) : std::nullopt;
  if (!date) return {};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date->toTimePoint());
  std::tm utc{};
  if (!gmtime_r(&seconds, &utc)) return {};
  char text[32];
  // The date is in UTC with three leading spaces. Months count from 0 and years from 1900, so
  // tm_mon 2, tm_mday 5 and tm_year 124 print as "   Mar 05, 2024".
  std::snprintf(text, sizeof text, "   %s %02d, %04d", kMonths[static_cast<size_t>(utc.tm_mon)], utc.tm_mday,
                utc.tm_year + 1900);
  return text;
}

bool oZMaskLibrary::saveCurrentMask() {
  const auto appData = oZAppData::getAppData();
  const auto stack = appData ? appData->getLayerStack() : nullptr;
  const auto layer = appData ? appData->getCurrentLayer() : nullptr;
  if (!stack || stack->numberOfLayers() == 0 || !layer) return false;
  const std::string name = getUniqueName();
  const fs::path destination = mMaskLibPath / name;
  const fs::path incoming = KPPackageInstaller::incomingFolderFor(destination);
  plat::FileUtils::remove(incoming);
  // The files are completed in the incoming folder and renamed last, so an item cut short never
  // carries its final name. The folder must exist before the writer runs.
  const bool written = plat::FileUtils::createDirectories(incoming) &&
                       oZMaskItem::writeFilesOfLayer(*layer, incoming) &&
                       renameIntoPlace(incoming, destination);
  if (!written) {
    plat::logError("The current layer could not be saved to the mask library");
    plat::FileUtils::remove(incoming);
    return false;
  }
  mCurrentMaskFolder = destination;
  // Appended at the end so that existing indices keep their meaning; the next full listing sorts
  // the item by time instead.
  mMaskFolders.push_back(name);
  return true;
}

void oZMaskLibrary::deleteMaskItemAtIndex(int32_t index) {
  const auto folder = getFolderAtIndex(index);
  if (!folder) return;
  plat::FileUtils::remove(*folder);
  // Later items move down by one: after deleting index 1, the former index 2 is 1. Indices held by
  // a caller must be adjusted.
  mMaskFolders.erase(mMaskFolders.begin() + index);
}

void oZMaskLibrary::deleteMaskItemsAtIndices(const std::vector<int32_t>& indices) {
  // The set drops duplicates, so {3, 1, 3} removes items 1 and 3 once each. The cached list stays
  // unchanged during the loop, which keeps the remaining indices pointing at the intended folders;
  // it is read anew afterwards.
  for (const int32_t index : std::set<int32_t>(indices.begin(), indices.end())) {
    if (const auto folder = getFolderAtIndex(index)) plat::FileUtils::remove(*folder);
  }
  retriveMasksInFolder(mMaskLibPath);
}

void oZMaskLibrary::deleteAllItems() {
  // Removes only the folders in the cached list, so hidden folders and anything else in the
  // library folder stay. Reading the list again shows what is really left, including an item whose
  // removal failed.
  for (const std::string& name : mMaskFolders) plat::FileUtils::remove(mMaskLibPath / name);
  retriveMasksInFolder(mMaskLibPath);
}
