/*
 * Keeps a solid colour as three components, moves them to and from a saved record, and passes them
 * on as plain float parameters.
 */
#include "adjust/KPLayerAdjustColor.h"

#include "adjust/KPAdjustRecord.h"

void KPLayerAdjustColor::resetParams() {
  red = 0;
  green = 1;
  blue = 1;
}

// The keys must match those getParams writes character for character, or a saved component reads
// back as 1.
void KPLayerAdjustColor::readParams(const plat::Value& params) {
  red = KPAdjustRecord::fraction(params, "solidColorRed", 1);
  green = KPAdjustRecord::fraction(params, "solidColorGreen", 1);
  blue = KPAdjustRecord::fraction(params, "solidColorNlue", 1);
}

plat::Value KPLayerAdjustColor::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()},
                                  {"solidColorRed", float(red)},
                                  {"solidColorGreen", float(green)},
                                  {"solidColorNlue", float(blue)}});
}

// Fills three consecutive floats, so the array needs room up to startIndex + 2.
void KPLayerAdjustColor::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(red);
  params[startIndex + 1] = float(green);
  params[startIndex + 2] = float(blue);
}
