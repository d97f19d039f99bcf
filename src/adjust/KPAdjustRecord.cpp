/*
 * Reads numbers, flags and number arrays out of an adjustment record and builds arrays for
 * storing. The scalar readers go through finiteNumber, which turns an unusable value into nothing,
 * and then substitute the caller's default; fractions and array items also pass through limited.
 * Bad input is logged with the record's kind and does not stop the caller.
 */
#include "adjust/KPAdjustRecord.h"

#include <algorithm>
#include <cmath>

#include "gpu/KPLayerAdjust.h"
#include "platform/foundation/Log.h"

namespace {

int64_t kindOf(const plat::Value& record) {
  return record[KPLayerAdjust::kTypeKey].asInt();
}

// The key's number, or nothing (logged unless the key is simply missing).
std::optional<double> finiteNumber(const plat::Value& record, const char* key) {
  const plat::Value* value = record.find(key);
  if (!value) return std::nullopt;
  if (!value->isNumber() || !std::isfinite(value->asDouble())) {
    plat::logError("Adjustment record of kind {}: \"{}\" is no finite number ({}); read as missing",
                   kindOf(record), key, value->toString());
    return std::nullopt;
  }
  return value->asDouble();
}

// Expects a finite value, which callers check beforehand: NaN would fail both comparisons and
// cannot be clamped.
double limited(const plat::Value& record, const char* key, double value, double lowest, double highest) {
  if (value >= lowest && value <= highest) return value;
  plat::logError("Adjustment record of kind {}: \"{}\" = {} lies outside {}..{}; clamped", kindOf(record),
                 key, value, lowest, highest);
  return std::clamp(value, lowest, highest);
}

}  // namespace

double KPAdjustRecord::fraction(const plat::Value& record, const char* key, double missing) {
  const auto value = finiteNumber(record, key);
  // The default is returned as given, without being limited to 0..1.
  return value ? limited(record, key, *value, 0, 1) : missing;
}

int64_t KPAdjustRecord::integer(const plat::Value& record, const char* key, int64_t missing) {
  const auto value = finiteNumber(record, key);
  // finiteNumber only validates here; the integer is read from the record itself, as a double
  // cannot represent every integer beyond 2^53.
  return value ? record.find(key)->asInt() : missing;
}

bool KPAdjustRecord::flag(const plat::Value& record, const char* key, bool missing) {
  const auto value = finiteNumber(record, key);
  return value ? *value != 0 : missing;
}

std::optional<std::vector<double>> KPAdjustRecord::numbers(const plat::Value& record, const char* key,
                                                           double lowest, double highest, size_t multipleOf) {
  const plat::Value* value = record.find(key);
  if (!value) return std::nullopt;
  const auto* items = value->getArray();
  // multipleOf must not be zero. With 3, seven items leave a remainder of 1 and are rejected,
  // while an empty array passes and yields an empty vector, which differs from nothing.
  if (!items || items->size() % multipleOf != 0) {
    plat::logError(
        "Adjustment record of kind {}: \"{}\" is no array of a multiple of {} numbers ({}); read as "
        "missing",
        kindOf(record), key, multipleOf, value->toString());
    return std::nullopt;
  }
  std::vector<double> result;
  for (const auto& item : *items) {
    // One unusable item discards the whole array, since dropping it alone would shift the later
    // items; an item merely out of range is clamped, so 1.5 within 0..1 becomes 1.
    if (!item.isNumber() || !std::isfinite(item.asDouble())) {
      plat::logError("Adjustment record of kind {}: \"{}\" holds {}; read as missing", kindOf(record), key,
                     item.toString());
      return std::nullopt;
    }
    result.push_back(limited(record, key, item.asDouble(), lowest, highest));
  }
  return result;
}

plat::Value KPAdjustRecord::array(const std::vector<double>& values) {
  plat::Value result = plat::Value::array();
  for (double v : values) result.push_back(float(v));
  return result;
}
