#pragma once

// A day-long store of a stock service's raw page answers, in two property
// lists at the data folder's root: one maps a request to the answer's bytes
// (Base64), the other to the moment it was stored (Base64 of a keyed archive
// of the date). An answer is fresh while hoursBetweenAnd(stored, now) is at
// most 24, that is until 24 whole hours have passed.
//
// Entries are keyed by the request URL without the service's key parameter,
// so the key never reaches the disk. Updates of all caches are serialised,
// so two answers stored at once cannot lose each other; each file is
// replaced atomically. An entry whose date does not decode counts as
// expired. Nothing is kept in memory: every call reads the files whole.
// Missing or unreadable files behave as an empty cache; failed writes are
// logged and the next lookup misses. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class KPURLDataCache {
 public:
  // The current date; tests give a virtual one.
  using DateSource = std::function<plat::Date()>;

  static constexpr int64_t kFreshHours = 24;
  static constexpr const char* kDataFileName = "pixabayURLDataMap";
  static constexpr const char* kDateFileName = "pixabayURLDateMap";
  static constexpr const char* kKeyParameter = "key";

  // Prunes expired entries. Without a date source, the shared one.
  explicit KPURLDataCache(DateSource now = {});
  virtual ~KPURLDataCache() = default;
  KPURLDataCache(const KPURLDataCache&) = delete;
  KPURLDataCache& operator=(const KPURLDataCache&) = delete;

  // The stored bytes of a fresh answer to `url`; nothing otherwise.
  std::optional<std::vector<uint8_t>> getDataForURL(const std::string& url) const;
  void updateDataForURL(const std::string& url, const std::vector<uint8_t>& data);
  void pruneExpiredData();

  // The date source of caches made without one; nothing: the system's date.
  static void setSharedDateSource(DateSource now);

  // Whole hours from `from` to `to` (truncated toward zero), plus 1.
  static int64_t hoursBetweenAnd(plat::Date from, plat::Date to);

  // `url` without the key parameter: what the files store it under.
  std::string entryKeyForURL(const std::string& url) const;
  const std::filesystem::path& dataFilePath() const { return dataFile_; }
  const std::filesystem::path& dateFilePath() const { return dateFile_; }

 protected:
  KPURLDataCache(const char* dataFileName, const char* dateFileName, std::string keyParameter,
                 DateSource now);

 private:
  bool isFresh(const plat::Value* archivedDate) const;

  std::filesystem::path dataFile_;
  std::filesystem::path dateFile_;
  std::string keyParameter_;
  DateSource now_;
};
