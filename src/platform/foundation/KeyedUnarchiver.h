#pragma once

// Reads a keyed archive written by KeyedArchiver (or any writer of the
// standard layout). Decoding is safe on hostile bytes: every UID and type is
// checked, nesting and total size are bounded, and only classes named in the
// allowed set are decoded, each through the function registered for it with
// ArchiveClassRegistry. A class outside the set, an unknown class, a
// malformed object or a reference cycle fails the whole decode: the failing
// call answers nothing, and so does every later one (failed() stays true).
//
// Inside a decode function, the decode... calls read the keys of the object
// being decoded; outside, they read "$top" (decodeObject(kRootKey)). The
// scalar reads (decodeInt ... decodeData) take a value stored inline or as a
// number, string or data object without a class check, since no code runs
// for them; a missing key or a value of another type answers the fallback.
// Not thread-safe.

#include "platform/foundation/Archivable.h"
#include "platform/foundation/ArchiveItem.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class KeyedUnarchiver {
 public:
  static constexpr std::string_view kRootKey = "root";

  struct Options {
    // Class names that may be decoded (ours, e.g. "KPLayer", and those of
    // ArchiveClass for plain values). Names are checked after mapping.
    std::set<std::string, std::less<>> allowedClasses;
    // Archived class name -> class to decode it as ("oZLayer" -> "KPLayer").
    std::map<std::string, std::string, std::less<>> classNameMap;
    // Bounds the plain values one archive may expand into: a small archive
    // whose collections refer to each other many times over must not
    // exhaust memory.
    std::size_t maxDecodedValues = std::size_t{1} << 22;
  };

  KeyedUnarchiver(std::span<const std::uint8_t> archive, Options options);
  ~KeyedUnarchiver();
  KeyedUnarchiver(const KeyedUnarchiver&) = delete;
  KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

  bool containsKey(std::string_view key) const;
  std::int64_t decodeInt(std::string_view key, std::int64_t fallback = 0) const;
  double decodeDouble(std::string_view key, double fallback = 0.0) const;
  bool decodeBool(std::string_view key, bool fallback = false) const;
  std::string decodeString(std::string_view key, std::string_view fallback = {}) const;
  std::optional<Value::Data> decodeData(std::string_view key) const;
  // Plain values only (collections, strings, numbers, data, dates), each
  // class checked against the allowed set; "$null" gives a null Value.
  std::optional<Value> decodeValue(std::string_view key);
  // nullptr for "$null", a missing key, or a failure (then failed() is true).
  std::shared_ptr<Archivable> decodeObject(std::string_view key);
  template <typename T>
  std::shared_ptr<T> decodeObjectOfType(std::string_view key) {
    return std::dynamic_pointer_cast<T>(decodeObject(key));
  }
  // An array object of objects; "$null" elements come back as nullptr.
  std::optional<std::vector<std::shared_ptr<Archivable>>> decodeObjectArray(std::string_view key);

  // Collections that may mix objects and plain values; plain collections
  // come back as items too (ArchiveItem::toValue flattens them).
  std::optional<ArchiveItem> decodeItem(std::string_view key);

  // For decode functions that find their keys unusable.
  void failWithError(std::string message);
  bool failed() const;
  const std::string& error() const;

  // One-call forms: nothing (plus a log line) on any failure.
  static std::shared_ptr<Archivable> unarchiveObject(std::span<const std::uint8_t> archive,
                                                     const Options& options);
  template <typename T>
  static std::shared_ptr<T> unarchiveObjectOfType(std::span<const std::uint8_t> archive,
                                                  const Options& options) {
    return std::dynamic_pointer_cast<T>(unarchiveObject(archive, options));
  }
  static std::optional<Value> unarchiveValue(std::span<const std::uint8_t> archive, const Options& options);
  static std::optional<ArchiveItem> unarchiveItem(std::span<const std::uint8_t> archive,
                                                  const Options& options);
  static std::optional<std::vector<std::shared_ptr<Archivable>>> unarchiveObjectArray(
      std::span<const std::uint8_t> archive, const Options& options);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
