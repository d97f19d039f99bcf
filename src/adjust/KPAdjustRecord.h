#pragma once

// Reading the values of an adjustment parameter record. Records come from
// project files, so every key is checked: a key that is missing takes the
// kind's value for a missing key in silence; a key of the wrong type, an
// array of the wrong shape or a value that is not finite is logged and read
// as missing; fractions outside 0..1 are logged and clamped.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"

class KPAdjustRecord {
 public:
  KPAdjustRecord() = delete;

  // A number limited to 0..1.
  static double fraction(const plat::Value& record, const char* key, double missing);
  static int64_t integer(const plat::Value& record, const char* key, int64_t missing);
  // Any non-zero number is YES.
  static bool flag(const plat::Value& record, const char* key, bool missing);
  // An array of finite numbers, each limited to lowest..highest; nothing when
  // the key is missing or unusable, or its count is not a multiple of
  // `multipleOf`.
  static std::optional<std::vector<double>> numbers(const plat::Value& record, const char* key, double lowest,
                                                    double highest, size_t multipleOf = 1);
  // An array of the numbers, each narrowed to single precision as stored.
  static plat::Value array(const std::vector<double>& values);
};
