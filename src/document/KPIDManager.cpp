/*
 * Keeps named ID counters in memory and mirrors them to a property list in the session folder.
 * Each counter holds the next ID to hand out. Handing out or raising an ID changes memory only;
 * the serialize calls write the file. The lock covers the map but not the file work, and it is not
 * recursive, so a method must release it before calling another that takes it.
 */
#include "document/KPIDManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/oZCommon.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

using plat::Value;

namespace {

std::filesystem::path counterFilePath() {
  return oZCommon::getLibraryPathForFileForSession(KPIDManager::kFileName, true);
}

// The upper bound keeps the later narrowing to int32 in getNextIDForKey exact.
bool isUsableCounter(const Value& value) {
  return value.isInteger() && value.asInt() >= 0 && value.asInt() <= INT32_MAX;
}

}  // namespace

KPIDManager& KPIDManager::getIDManager() {
  static KPIDManager manager;
  return manager;
}

KPIDManager::KPIDManager() {
  deserialize();
}

int32_t KPIDManager::getNextIDForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto entry = mLastIDs.find(key);
  if (entry == mLastIDs.end()) entry = mLastIDs.emplace(std::string(key), 0).first;
  // A new key gives 0 and stores 1, and the next call gives 1. Once the counter reaches INT32_MAX,
  // that same value is returned on every further call.
  const int64_t next = entry->second;
  if (next >= INT32_MAX) {
    plat::logError("IDManager: counter \"{}\" exhausted", key);
    return INT32_MAX;
  }
  entry->second = next + 1;
  return static_cast<int32_t>(next);
}

bool KPIDManager::raiseCounterAbove(std::string_view key, int32_t highest) {
  std::lock_guard lock(mutex_);
  auto entry = mLastIDs.find(key);
  if (entry == mLastIDs.end()) entry = mLastIDs.emplace(std::string(key), 0).first;
  // Added in 64 bits and then capped. With a highest ID of 7, a counter at 5 moves to 8, while one
  // already at 8 stays and the result is false.
  const int64_t wanted = std::min<int64_t>(int64_t(highest) + 1, INT32_MAX);
  if (entry->second >= wanted) return false;
  entry->second = wanted;
  return true;
}

void KPIDManager::raiseLayerIDCounterAbove(int32_t highest, std::string_view namedBy) {
  // Written even when the counter did not move. The lock taken inside raiseCounterAbove is free
  // again before serialize needs it.
  if (raiseCounterAbove(kLayerIDKey, highest))
    plat::logWarning("Layer ID counter was behind the layers {} names; raised above {}", namedBy, highest);
  serialize();
}

bool KPIDManager::serialize() {
  return writeCountersTo(counterFilePath());
}

bool KPIDManager::serializeToFolder(const std::filesystem::path& folder) {
  return writeCountersTo(folder / kFileName);
}

bool KPIDManager::writeCountersTo(const std::filesystem::path& path) {
  Value counters = Value::dictionary();
  {
    // The counters are copied under the lock and written after it is released, so other threads do
    // not wait for the disk.
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : mLastIDs) counters[key] = Value(value);
  }
  if (!plat::PropertyList::write(counters, path)) {
    plat::logError("IDManager: counters not written");
    return false;
  }
  return true;
}

bool KPIDManager::deserialize() {
  const std::filesystem::path path = counterFilePath();
  std::map<std::string, int64_t, std::less<>> counters;
  bool usable = true;
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    const auto stored = plat::PropertyList::read(path);
    if (!stored || !stored->isDictionary()) {
      plat::logError("IDManager: \"{}\" is not a dictionary of counters", path.string());
      usable = false;
    } else {
      for (const auto& [key, value] : *stored->getDictionary()) {
        if (isUsableCounter(value)) {
          counters.emplace(key, value.asInt());
        } else {
          plat::logWarning("IDManager: counter \"{}\" is not a usable integer; left out", key);
        }
      }
    }
  }
  std::lock_guard lock(mutex_);
  // Swapped in whole after parsing. An unusable file therefore leaves no counters, not the earlier
  // ones.
  mLastIDs = std::move(counters);
  return usable;
}

void KPIDManager::reset() {
  std::error_code error;
  std::filesystem::remove(counterFilePath(), error);
  std::lock_guard lock(mutex_);
  mLastIDs.clear();
}
