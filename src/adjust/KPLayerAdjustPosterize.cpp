/*
 * Carries levels between the record and a single uniform slot. The value goes to the shader as it
 * is; the step size is not worked out here.
 */
#include "adjust/KPLayerAdjustPosterize.h"

#include "adjust/KPAdjustRecord.h"

void KPLayerAdjustPosterize::readParams(const plat::Value& params) {
  levels = KPAdjustRecord::fraction(params, "posterizeValue", 0.5);
}

plat::Value KPLayerAdjustPosterize::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()}, {"posterizeValue", float(levels)}});
}

void KPLayerAdjustPosterize::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(levels);
}
