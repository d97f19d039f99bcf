/*
 * Keeps answers in two dictionaries on disk that share their keys, one for the bytes and one for
 * the dates. A lookup judges the date before it reads the bytes, an update writes the bytes before
 * the date, and construction prunes what has expired. One mutex covers both files; the helpers
 * that read, write and judge entries rely on their callers to hold it.
 */
#include "io/stock/KPURLDataCache.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "core/oZCommon.h"
#include "platform/foundation/Archivable.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace {

constexpr double kSecondsPerHour = 3600;

// One lock for every cache: each update reads and rewrites whole files.
std::mutex& filesMutex() {
  static std::mutex mutex;
  return mutex;
}

plat::Value readDictionary(const std::filesystem::path& path) {
  auto stored = plat::PropertyList::read(path);
  if (stored && stored->isDictionary()) return std::move(*stored);
  return plat::Value::dictionary();
}

void writeDictionary(const plat::Value& dictionary, const std::filesystem::path& path) {
  if (!plat::PropertyList::write(dictionary, path)) plat::logError("Could not write {}", path.string());
}

// Undoes the two layers updateDataForURL adds, Base64 around a keyed archive. A failure at either
// layer gives nothing, which isFresh takes as expired.
std::optional<plat::Date> decodeDate(const plat::Value* entry) {
  if (!entry || !entry->isString()) return std::nullopt;
  const auto archive = plat::Base64::decode(entry->asString());
  if (!archive) return std::nullopt;
  plat::KeyedUnarchiver::Options options;
  options.allowedClasses.emplace(plat::ArchiveClass::kDate);
  const auto value = plat::KeyedUnarchiver::unarchiveValue(*archive, options);
  if (!value || !value->isDate()) return std::nullopt;
  return value->asDate();
}

KPURLDataCache::DateSource& sharedDateSource() {
  static KPURLDataCache::DateSource source;
  return source;
}

}  // namespace

void KPURLDataCache::setSharedDateSource(DateSource now) {
  std::lock_guard lock(filesMutex());
  sharedDateSource() = std::move(now);
}

KPURLDataCache::KPURLDataCache(DateSource now)
    : KPURLDataCache(kDataFileName, kDateFileName, kKeyParameter, std::move(now)) {}

KPURLDataCache::KPURLDataCache(const char* dataFileName, const char* dateFileName, std::string keyParameter,
                               DateSource now)
    : dataFile_(oZCommon::getLibraryPathForFileForSession(dataFileName, false)),
      dateFile_(oZCommon::getLibraryPathForFileForSession(dateFileName, false)),
      keyParameter_(std::move(keyParameter)),
      now_(std::move(now)) {
  if (!now_) {
    // The shared source is copied, so a later setSharedDateSource does not affect this cache. The
    // lock must end with this block, because pruneExpiredData takes the same non-recursive mutex.
    std::lock_guard lock(filesMutex());
    now_ = sharedDateSource() ? sharedDateSource() : DateSource(&plat::Date::now);
  }
  pruneExpiredData();
}

int64_t KPURLDataCache::hoursBetweenAnd(plat::Date from, plat::Date to) {
  const double seconds = to.secondsSinceReferenceDate - from.secondsSinceReferenceDate;
  // A begun hour counts as one: 23 h 59 min gives 23 + 1 = 24, still fresh, while exactly 24 h
  // gives 25, expired. A stored date later than now gives at most 1 and so counts as fresh.
  return static_cast<int64_t>(std::trunc(seconds / kSecondsPerHour)) + 1;
}

std::string KPURLDataCache::entryKeyForURL(const std::string& url) const {
  const auto question = url.find('?');
  if (question == std::string::npos) return url;
  std::string kept = url.substr(0, question + 1);
  const std::string prefix = keyParameter_ + "=";
  bool first = true;
  size_t start = question + 1;
  // The "<=" lets an empty last item through, so "?a=1&" keeps its final '&'. After the last item
  // start is size() + 1, which ends the loop.
  while (start <= url.size()) {
    size_t end = url.find('&', start);
    if (end == std::string::npos) end = url.size();
    const std::string_view item(url.data() + start, end - start);
    // The '=' in the prefix spares longer names: with the parameter "key",
    // "?key=K&keyword=x&page=2" becomes "?keyword=x&page=2".
    if (item != keyParameter_ && !item.starts_with(prefix)) {
      if (!first) kept += '&';
      kept += item;
      first = false;
    }
    start = end + 1;
  }
  return kept;
}

bool KPURLDataCache::isFresh(const plat::Value* archivedDate) const {
  const auto stored = decodeDate(archivedDate);
  return stored && hoursBetweenAnd(*stored, now_()) <= kFreshHours;
}

std::optional<std::vector<uint8_t>> KPURLDataCache::getDataForURL(const std::string& url) const {
  const std::string key = entryKeyForURL(url);
  std::lock_guard lock(filesMutex());
  const plat::Value dates = readDictionary(dateFile_);
  // An unknown or expired entry ends the lookup before the answers file is read.
  if (!isFresh(dates.find(key))) return std::nullopt;
  const plat::Value data = readDictionary(dataFile_);
  const plat::Value* entry = data.find(key);
  if (!entry || !entry->isString()) return std::nullopt;
  return plat::Base64::decode(entry->asString());
}

void KPURLDataCache::updateDataForURL(const std::string& url, const std::vector<uint8_t>& data) {
  const std::string key = entryKeyForURL(url);
  const auto archivedDate = plat::KeyedArchiver::archivedDataWithRootValue(plat::Value(now_()));
  // Archiving comes before the lock and the writes, so a failure here leaves both files as they
  // were.
  if (!archivedDate) return;
  std::lock_guard lock(filesMutex());
  plat::Value answers = readDictionary(dataFile_);
  answers.getDictionary()->set(key, plat::Base64::encode(data));
  // If the process ends between the two writes, the new bytes are judged by the old date or,
  // without one, missed. The reverse order could pair old bytes with a fresh date.
  writeDictionary(answers, dataFile_);
  plat::Value dates = readDictionary(dateFile_);
  dates.getDictionary()->set(key, plat::Base64::encode(*archivedDate));
  writeDictionary(dates, dateFile_);
}

void KPURLDataCache::pruneExpiredData() {
  std::lock_guard lock(filesMutex());
  auto answers = plat::PropertyList::read(dataFile_);
  auto dates = plat::PropertyList::read(dateFile_);
  if (!answers || !answers->isDictionary() || !dates || !dates->isDictionary()) return;
  // Keys are gathered first, since erasing inside the loop would change the dictionary being
  // walked.
  std::vector<std::string> expired;
  for (const auto& [key, archivedDate] : *dates->getDictionary()) {
    if (!isFresh(&archivedDate)) expired.push_back(key);
  }
  for (const auto& key : expired) {
    answers->getDictionary()->erase(key);
    dates->getDictionary()->erase(key);
  }
  writeDictionary(*answers, dataFile_);
  writeDictionary(*dates, dateFile_);
}
