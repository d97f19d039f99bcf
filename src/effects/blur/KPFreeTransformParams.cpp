/*
 * Copies, compares, archives and parses the eight corner numbers by walking parallel arrays
 * instead of naming each member every time. values() gives a snapshot for reading and fields()
 * gives pointers for writing, both in the order of kKeys. The archive narrows the numbers to
 * float, while the dictionary form keeps full doubles.
 */
#include "effects/blur/KPFreeTransformParams.h"

#include <array>
#include <cmath>

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

namespace {

// The order must match fields() and values(), since the loops pair them by index: index 3 is "try"
// and TR_Y. A mismatch would silently swap corners in saved data.
constexpr std::array<const char*, 8> kKeys{"tlx", "tly", "trx", "try", "blx", "bly", "brx", "bry"};

// The pointers lead into p, so they are valid only while p lives.
std::array<double*, 8> fields(KPFreeTransformParams& p) {
  return {&p.TL_X, &p.TL_Y, &p.TR_X, &p.TR_Y, &p.BL_X, &p.BL_Y, &p.BR_X, &p.BR_Y};
}

std::array<double, 8> values(const KPFreeTransformParams& p) {
  return {p.TL_X, p.TL_Y, p.TR_X, p.TR_Y, p.BL_X, p.BL_Y, p.BR_X, p.BR_Y};
}

}  // namespace

void KPFreeTransformParams::copyFrom(const KPFreeTransformParams& other) {
  const auto from = values(other);
  const auto to = fields(*this);
  for (size_t k = 0; k < to.size(); ++k) *to[k] = from[k];
}

bool KPFreeTransformParams::operator==(const KPFreeTransformParams& other) const {
  // An exact comparison without tolerance: corners that went through the archive can differ from
  // their originals, as 0.1 does once narrowed to float.
  return values(*this) == values(other);
}

void KPFreeTransformParams::print() const {
  plat::logInfo(
      "(TL_X = {:f}, TL_Y = {:f}) (TR_X = {:f}, TR_Y = {:f}) (BL_X = {:f}, BL_Y = {:f}) (BR_X = {:f}, "
      "BR_Y = {:f})",
      TL_X, TL_Y, TR_X, TR_Y, BL_X, BL_Y, BR_X, BR_Y);
}

void KPFreeTransformParams::encodeWithCoder(plat::KeyedArchiver& coder) const {
  const auto v = values(*this);
  for (size_t k = 0; k < kKeys.size(); ++k) coder.encodeValue(kKeys[k], plat::Value(float(v[k])));
}

std::shared_ptr<plat::Archivable> KPFreeTransformParams::initWithCoder(plat::KeyedUnarchiver& coder) {
  auto params = std::make_shared<KPFreeTransformParams>();
  const auto to = fields(*params);
  // The cast through float gives the same precision even if the archive holds a full double.
  for (size_t k = 0; k < kKeys.size(); ++k) *to[k] = double(float(coder.decodeDouble(kKeys[k])));
  return params;
}

void KPFreeTransformParams::registerArchiveClass() {
  // Links the class name to initWithCoder, and so has to run before an archive holding this class
  // is read.
  plat::ArchiveClassRegistry::registerClass(kClassName, &KPFreeTransformParams::initWithCoder);
}

plat::Value KPFreeTransformParams::toValue() const {
  plat::Value::Dictionary dictionary;
  const auto v = values(*this);
  for (size_t k = 0; k < kKeys.size(); ++k) dictionary.set(kKeys[k], plat::Value(v[k]));
  return plat::Value(std::move(dictionary));
}

std::optional<KPFreeTransformParams> KPFreeTransformParams::fromValue(const plat::Value& value) {
  if (!value.isDictionary()) return std::nullopt;
  KPFreeTransformParams params;
  const auto to = fields(params);
  for (size_t k = 0; k < kKeys.size(); ++k) {
    const plat::Value* number = value.find(kKeys[k]);
    // All or nothing: one missing, non-numeric, infinite or NaN corner rejects the whole
    // dictionary, so a half-filled quadrilateral is not returned. Extra keys are ignored.
    if (!number || !number->isNumber() || !std::isfinite(number->asDouble())) return std::nullopt;
    *to[k] = number->asDouble();
  }
  return params;
}
