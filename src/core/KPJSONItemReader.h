#pragma once

// Takes the entries of one item object of a project file (a text or shape
// item) into a clean dictionary, each only when it has the expected JSON type
// and lies in its range. An absent key stays absent; a key that is present
// but wrong makes the whole item unusable, so that nothing unchecked from
// outside is archived or handed to a renderer.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"

class KPJSONItemReader {
 public:
  // Bound of coordinates, sizes and other free numbers of an item.
  static constexpr double kCoordinateLimit = 1e6;

  explicit KPJSONItemReader(const plat::Value& source);

  void number(const char* key, double min, double max);
  void integer(const char* key, int64_t min, int64_t max);
  void boolean(const char* key);
  void string(const char* key, std::size_t maxBytes);
  // Two numbers, each within ±kCoordinateLimit.
  void pair(const char* key);
  // Three or four integers 0..255 (red, green, blue, alpha).
  void color(const char* key);

  // The checked entries; nothing when the source was no dictionary or an
  // entry was wrong (logged with `itemKind` and the key).
  std::optional<plat::Value> take(const char* itemKind);

 private:
  const plat::Value* present(const char* key);
  void reject(const char* key);

  const plat::Value& source_;
  plat::Value result_ = plat::Value::dictionary();
  const char* rejectedKey_ = nullptr;
};
