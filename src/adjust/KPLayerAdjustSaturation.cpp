/*
 * Carries saturation between the record and one uniform slot. The record keeps the plain value;
 * only the slot receives the doubled factor, so 0.5 is written as 1.
 */
#include "adjust/KPLayerAdjustSaturation.h"

#include "adjust/KPAdjustRecord.h"

void KPLayerAdjustSaturation::readParams(const plat::Value& params) {
  saturation = KPAdjustRecord::fraction(params, "saturationValue", 0.5);
}

plat::Value KPLayerAdjustSaturation::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()}, {"saturationValue", float(saturation)}});
}

void KPLayerAdjustSaturation::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(2 * saturation);
}
