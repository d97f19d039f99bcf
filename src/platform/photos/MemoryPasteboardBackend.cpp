/*
 * Keeps the data in a map by type: setItems swaps the whole map and raises the change count, even
 * for equal contents, while the getters return copies and nullopt for an absent type.
 */
#include "platform/photos/MemoryPasteboardBackend.h"

namespace plat::photos {

std::vector<std::string> MemoryPasteboardBackend::types() const {
  std::vector<std::string> result;
  for (const auto& [type, data] : items_) result.push_back(type);
  return result;
}

std::optional<std::vector<uint8_t>> MemoryPasteboardBackend::dataForType(const std::string& type) const {
  const auto found = items_.find(type);
  if (found == items_.end()) return std::nullopt;
  return found->second;
}

void MemoryPasteboardBackend::setItems(std::map<std::string, std::vector<uint8_t>> items) {
  items_ = std::move(items);
  ++changeCount_;
}

}  // namespace plat::photos
