#pragma once

// One node of a keyed archive whose collections may hold objects as well as
// plain values, e.g. an attribute dictionary whose "textData" is an array of
// text items. Plain leaves (and null) are Values; collections are arrays or
// ordered dictionaries of items; objects are Archivable.

#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat {

class ArchiveItem;

// Keys in order, each with the item at the same index.
struct ArchiveItemDictionary {
  std::vector<std::string> keys;
  std::vector<ArchiveItem> items;
};

class ArchiveItem {
 public:
  using Array = std::vector<ArchiveItem>;
  using Dictionary = ArchiveItemDictionary;

  ArchiveItem() = default;
  ArchiveItem(Value value) : storage_(std::move(value)) {}
  ArchiveItem(std::shared_ptr<Archivable> object) : storage_(std::move(object)) {}
  ArchiveItem(Array items) : storage_(std::move(items)) {}
  ArchiveItem(Dictionary dictionary) : storage_(std::move(dictionary)) {}

  bool isValue() const { return std::holds_alternative<Value>(storage_); }
  bool isObject() const { return std::holds_alternative<std::shared_ptr<Archivable>>(storage_); }
  bool isArray() const { return std::holds_alternative<Array>(storage_); }
  bool isDictionary() const { return std::holds_alternative<Dictionary>(storage_); }

  const Value* value() const { return std::get_if<Value>(&storage_); }
  std::shared_ptr<Archivable> object() const;
  const Array* array() const { return std::get_if<Array>(&storage_); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }
  // Dictionary lookup; nullptr when missing or when this is no dictionary.
  const ArchiveItem* find(std::string_view key) const;

  // The same tree as a plain Value; nothing when it holds an object.
  std::optional<Value> toValue() const;

 private:
  std::variant<Value, std::shared_ptr<Archivable>, Array, Dictionary> storage_;
};

}  // namespace plat
