/*
 * Reads the variant behind an archive node. Accessors answer null for a node of another kind, and
 * toValue walks the tree recursively, giving up as soon as one node cannot be a plain value.
 */
#include "platform/foundation/ArchiveItem.h"

namespace plat {

std::shared_ptr<Archivable> ArchiveItem::object() const {
  const auto* object = std::get_if<std::shared_ptr<Archivable>>(&storage_);
  return object ? *object : nullptr;
}

// Linear search; with duplicate keys the first one wins. The loop stops at the shorter of the two
// lists, so a key without an item is never matched.
const ArchiveItem* ArchiveItem::find(std::string_view key) const {
  const Dictionary* entries = dictionary();
  if (entries == nullptr) return nullptr;
  for (std::size_t i = 0; i < entries->keys.size() && i < entries->items.size(); ++i) {
    if (entries->keys[i] == key) return &entries->items[i];
  }
  return nullptr;
}

std::optional<Value> ArchiveItem::toValue() const {
  if (const Value* plain = value()) return *plain;
  if (const Array* items = array()) {
    Value::Array values;
    values.reserve(items->size());
    for (const ArchiveItem& item : *items) {
      auto converted = item.toValue();
      // One object anywhere below makes the whole conversion answer nothing, not a tree with a
      // gap.
      if (!converted) return std::nullopt;
      values.push_back(std::move(*converted));
    }
    return Value(std::move(values));
  }
  if (const Dictionary* entries = dictionary()) {
    ValueDictionary values;
    for (std::size_t i = 0; i < entries->keys.size() && i < entries->items.size(); ++i) {
      auto converted = entries->items[i].toValue();
      if (!converted) return std::nullopt;
      values.set(entries->keys[i], std::move(*converted));
    }
    return Value(std::move(values));
  }
  return std::nullopt;
}

}  // namespace plat
