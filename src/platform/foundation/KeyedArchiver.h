#pragma once

// Writes an object graph as a keyed archive: a binary property list in the
// standard layout ("$archiver", "$version" 100000, "$top", "$objects" with
// "$null" first), each object a dictionary of its keys plus a "$class"
// reference to a class record ("$classname", "$classes"). Objects refer to
// each other by UID; an object reached twice is stored once and stays shared
// when decoded. Plain Values are stored as the standard collection, string,
// number, data and date objects.
//
// The encode... calls write into the object being encoded, or into "$top"
// outside any object: encodeObject(KeyedArchiver::kRootKey, layer) makes the
// root. A reference cycle cannot be decoded, so it fails the archive, as do
// graphs nested deeper than readers accept. One archiver makes one archive;
// not thread-safe.

#include "platform/foundation/Archivable.h"
#include "platform/foundation/ArchiveItem.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class KeyedArchiver {
 public:
  static constexpr std::string_view kRootKey = "root";

  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  // Stores objects of `className` under `archivedName` (e.g. "KPLayer" as
  // "oZLayer").
  void setClassNameForClass(std::string archivedName, std::string className);

  void encodeInt(std::string_view key, std::int64_t value);
  void encodeDouble(std::string_view key, double value);
  void encodeBool(std::string_view key, bool value);
  void encodeString(std::string_view key, std::string_view value);
  void encodeData(std::string_view key, const Value::Data& value);
  // Any Value, as objects (a number becomes a number object, which the
  // decode... calls read as well as an inline one).
  void encodeValue(std::string_view key, const Value& value);
  // nullptr is stored as "$null".
  void encodeObject(std::string_view key, const Archivable* object);
  template <typename T>
  void encodeObject(std::string_view key, const std::shared_ptr<T>& object) {
    encodeObject(key, static_cast<const Archivable*>(object.get()));
  }
  // An array object whose elements are the objects (nullptr: "$null").
  void encodeObjectArray(std::string_view key, const std::vector<const Archivable*>& objects);
  template <typename T>
  void encodeObjectArray(std::string_view key, const std::vector<std::shared_ptr<T>>& objects) {
    std::vector<const Archivable*> pointers;
    pointers.reserve(objects.size());
    for (const auto& object : objects) pointers.push_back(object.get());
    encodeObjectArray(key, pointers);
  }

  // Collections that mix objects and plain values.
  void encodeItem(std::string_view key, const ArchiveItem& item);

  // Marks the archive as failed (an object that finds itself unencodable).
  void failWithError(std::string message);
  bool failed() const;
  const std::string& error() const;

  // The binary property list; nothing (plus a log line) when encoding failed.
  std::optional<Value::Data> finish();

  // One-call forms for the common roots.
  static std::optional<Value::Data> archivedDataWithRootObject(
      const Archivable& root, const std::map<std::string, std::string>& archivedNames = {});
  static std::optional<Value::Data> archivedDataWithRootValue(const Value& root);
  static std::optional<Value::Data> archivedDataWithRootItem(
      const ArchiveItem& root, const std::map<std::string, std::string>& archivedNames = {});
  template <typename T>
  static std::optional<Value::Data> archivedDataWithRootObjectArray(
      const std::vector<std::shared_ptr<T>>& objects,
      const std::map<std::string, std::string>& archivedNames = {}) {
    KeyedArchiver archiver;
    for (const auto& [className, archivedName] : archivedNames)
      archiver.setClassNameForClass(archivedName, className);
    archiver.encodeObjectArray(kRootKey, objects);
    return archiver.finish();
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
