/*
 * Loads and stores the two-colour background choice as a flat dictionary of integers. Reading
 * starts from the values already in the struct and replaces a field only when its key holds an
 * integer, so callers fill in their defaults first. Writing builds a fresh dictionary from the
 * fields, using the same key tables as reading, so the two stay in step.
 */
#include "uikit/KPGradientInfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "core/oZCommon.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace {

constexpr const char* kTypeKey = "gradientType";
constexpr const char* kAspectKey = "aspectType";
// The order matters: entry i is the key for byte i of the colour, in reading and writing alike.
constexpr std::array<const char*, 4> kColor1Keys = {"colorRed1", "colorGreen1", "colorBlue1", "colorAlpha1"};
constexpr std::array<const char*, 4> kColor2Keys = {"colorRed2", "colorGreen2", "colorBlue2", "colorAlpha2"};

// A missing key is skipped silently, while a value of another type is logged; either way the
// caller gets nothing and leaves its field alone.
std::optional<int64_t> integerAt(const plat::Value::Dictionary& info, const char* key) {
  const plat::Value* value = info.find(key);
  if (!value) return std::nullopt;
  if (!value->isInteger()) {
    plat::logWarning("\"{}\" of {} is not an integer; the current value stays", key,
                     KPGradientInfo::kFileName);
    return std::nullopt;
  }
  return value->asInt();
}

// Clamps before narrowing, so a stored 5000000000 becomes 2147483647 instead of wrapping to an
// unrelated number.
void readInt(const plat::Value::Dictionary& info, const char* key, int& field) {
  if (auto value = integerAt(info, key))
    field = static_cast<int>(std::clamp<int64_t>(*value, INT32_MIN, INT32_MAX));
}

void readColor(const plat::Value::Dictionary& info, const std::array<const char*, 4>& keys,
               oZRGBAColor& color) {
  for (size_t i = 0; i < keys.size(); ++i) {
    // Each channel is handled separately, so one bad entry does not lose the others. The mask
    // wraps rather than clamps: 300 becomes 44 and -1 becomes 255.
    if (auto value = integerAt(info, keys[i])) color.color[i] = static_cast<uint8_t>(*value & 0xFF);
  }
}

void writeColor(plat::Value::Dictionary& info, const std::array<const char*, 4>& keys,
                const oZRGBAColor& color) {
  for (size_t i = 0; i < keys.size(); ++i)
    info.set(keys[i], plat::Value(static_cast<int64_t>(color.color[i])));
}

}  // namespace

std::filesystem::path KPGradientInfo::path() {
  return oZCommon::getLibraryPathForFileForSession(kFileName, false);
}

bool KPGradientInfo::read() {
  const auto stored = plat::PropertyList::read(path());
  if (!stored || !stored->isDictionary()) return false;
  const auto& info = *stored->getDictionary();
  readInt(info, kTypeKey, gradientType);
  readInt(info, kAspectKey, aspectType);
  readColor(info, kColor1Keys, color1);
  readColor(info, kColor2Keys, color2);
  return true;
}

bool KPGradientInfo::write() const {
  plat::Value::Dictionary info;
  info.set(kTypeKey, plat::Value(static_cast<int64_t>(gradientType)));
  info.set(kAspectKey, plat::Value(static_cast<int64_t>(aspectType)));
  writeColor(info, kColor1Keys, color1);
  writeColor(info, kColor2Keys, color2);
  if (plat::PropertyList::write(plat::Value(std::move(info)), path())) return true;
  plat::logWarning("{} could not be written", kFileName);
  return false;
}
