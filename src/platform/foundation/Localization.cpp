/*
 * Translates interface texts through one process-wide table, which a single mutex guards so that a
 * lookup sees either the whole old table or the whole new one.
 */
#include "platform/foundation/Localization.h"

#include <mutex>
#include <utility>

namespace {

struct LocalizationTable {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> entries;
};

LocalizationTable& localizationTable() {
  static LocalizationTable table;
  return table;
}

}  // namespace

std::string L(std::string_view text) {
  LocalizationTable& table = localizationTable();
  std::lock_guard lock(table.mutex);
  const auto found = table.entries.find(text);
  // Both branches return a copy, which stays valid after the table is replaced.
  return found == table.entries.end() ? std::string(text) : found->second;
}

namespace plat {

void setLocalizationTable(std::map<std::string, std::string, std::less<>> table) {
  LocalizationTable& shared = localizationTable();
  std::lock_guard lock(shared.mutex);
  shared.entries = std::move(table);
}

}  // namespace plat
