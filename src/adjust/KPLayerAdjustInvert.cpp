/*
 * Keeps one inversion switch per colour channel and carries the three between the layer's record
 * and the pass's parameters.
 */
#include "adjust/KPLayerAdjustInvert.h"

#include "adjust/KPAdjustRecord.h"

void KPLayerAdjustInvert::resetParams() {
  invertRed = invertGreen = invertBlue = true;
}

void KPLayerAdjustInvert::readParams(const plat::Value& params) {
  // A missing key counts as on, so a record without these keys inverts all channels, matching
  // resetParams.
  invertRed = KPAdjustRecord::flag(params, "invertRed", true);
  invertGreen = KPAdjustRecord::flag(params, "invertGreen", true);
  invertBlue = KPAdjustRecord::flag(params, "invertBlue", true);
}

plat::Value KPLayerAdjustInvert::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()},
                                  {"invertRed", invertRed},
                                  {"invertGreen", invertGreen},
                                  {"invertBlue", invertBlue}});
}

void KPLayerAdjustInvert::fillParamsIntoStartIndex(float* params, int startIndex) const {
  // Fills three consecutive slots, so the buffer needs room up to startIndex + 2.
  params[startIndex] = invertRed ? 1.0f : 0.0f;
  params[startIndex + 1] = invertGreen ? 1.0f : 0.0f;
  params[startIndex + 2] = invertBlue ? 1.0f : 0.0f;
}
