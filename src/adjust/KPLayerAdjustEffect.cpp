/*
 * Turns a preset number and a strength into a lookup table, and carries both between the layer's
 * record and the pass's parameters. The table is built here from the curve database, while the
 * grey step is only signalled through a parameter.
 */
#include "adjust/KPLayerAdjustEffect.h"

#include <algorithm>
#include <limits>

#include "adjust/KPAdjustRecord.h"
#include "adjust/oZCurveDB.h"
#include "core/oZImage.h"

void KPLayerAdjustEffect::resetParams() {
  effectIndex = 0;
  effectStrength = 1;
}

void KPLayerAdjustEffect::readParams(const plat::Value& params) {
  // Read as 64 bits and clamped before narrowing: 4294967297 would otherwise wrap to 1 and pick
  // the first preset.
  const int64_t index = KPAdjustRecord::integer(params, "effectIndex", 1);
  // An index outside the table finds no preset: the table is then the identity.
  effectIndex = int32_t(
      std::clamp<int64_t>(index, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  effectStrength = KPAdjustRecord::fraction(params, "effectStrength", 1);
}

plat::Value KPLayerAdjustEffect::getParams() const {
  return plat::Value::dictionary(
      {{kTypeKey, type()}, {"effectIndex", effectIndex}, {"effectStrength", float(effectStrength)}});
}

void KPLayerAdjustEffect::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(effectIndex);
  params[startIndex + 1] = float(effectStrength);
  params[startIndex + 2] = effectIndex >= oZCurveDB::kGrayCurveIndex ? 1.0f : 0.0f;
}

void KPLayerAdjustEffect::fillLookupImage(oZImage& image) const {
  std::shared_ptr<oZImage> map;
  // Zero and negative numbers never reach the database. A null map, whatever the cause, gives the
  // identity below.
  if (effectIndex > 0)
    if (auto database = oZCurveDB::getCurveDB()) map = database->getMappingForIndex(effectIndex - 1);
  const double strength = effectStrength;
  fillColumns(image, [&](int j) {
    if (!map) return Entry{uint8_t(j), uint8_t(j), uint8_t(j)};
    const uint8_t* preset = map->getPixelY(j, 0);
    Entry entry{};
    // The cast drops the fraction. Strength 0.5 with preset value 200 at column 100 gives 150.
    for (size_t c = 0; c < 3; ++c) entry[c] = uint8_t(strength * preset[c] + (1 - strength) * j);
    return entry;
  });
}
