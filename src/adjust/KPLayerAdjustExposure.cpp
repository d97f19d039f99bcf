/*
 * Keeps one exposure value, hands it to the pass as a single parameter and bakes the same curve
 * into a lookup table.
 */
#include "adjust/KPLayerAdjustExposure.h"

#include <algorithm>

#include "adjust/KPAdjustRecord.h"

void KPLayerAdjustExposure::readParams(const plat::Value& params) {
  exposure = KPAdjustRecord::fraction(params, "exposureValue", 0.5);
}

plat::Value KPLayerAdjustExposure::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()}, {"exposureValue", float(exposure)}});
}

void KPLayerAdjustExposure::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(exposure);
}

void KPLayerAdjustExposure::fillLookupImage(oZImage& image) const {
  const bool brighten = exposure > 0.5;
  // k is the distance from neutral, scaled to 0..1. Exposure 0.75 gives k 0.5 and doubles column
  // 100 to 200; 0.25 also gives 0.5 but halves it to 50.
  const float k = brighten ? float(2 * (exposure - 0.5)) : float(2 * (0.5 - exposure));
  fillColumns(image, [&](int j) {
    // At full exposure the gain is unbounded: every entry, 0 included, is white.
    const double value = !brighten ? (1 - k) * j : (k >= 1 ? 255.0 : j / (1 - k));
    const auto byte = uint8_t(std::clamp(value, 0.0, 255.0));
    return Entry{byte, byte, byte};
  });
}
