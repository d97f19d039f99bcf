/*
 * Moves the single threshold value between its record, with 0.5 as the fallback on reading, and
 * the one float slot at startIndex meant for the shader.
 */
#include "adjust/KPLayerAdjustThreshold.h"

#include "adjust/KPAdjustRecord.h"

void KPLayerAdjustThreshold::readParams(const plat::Value& params) {
  threshold = KPAdjustRecord::fraction(params, "thresholdValue", 0.5);
}

plat::Value KPLayerAdjustThreshold::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()}, {"thresholdValue", float(threshold)}});
}

void KPLayerAdjustThreshold::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(threshold);
}
