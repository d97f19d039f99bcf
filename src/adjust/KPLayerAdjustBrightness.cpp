/*
 * Builds one tone table, shared by the three channels, from a brightness and a contrast slider.
 * Brightness bends a curve through middlePoint, and contrast then stretches the curve's output
 * about 128 in fillLookupImage.
 */
#include "adjust/KPLayerAdjustBrightness.h"

#include <algorithm>

#include "adjust/KPAdjustRecord.h"
#include "adjust/KPToneMap.h"

void KPLayerAdjustBrightness::resetParams() {
  brightness = 0.5;
  contrast = 0.5;
}

void KPLayerAdjustBrightness::readParams(const plat::Value& params) {
  brightness = KPAdjustRecord::fraction(params, "brightnessValue", 0.5);
  contrast = KPAdjustRecord::fraction(params, "contrastValue", 0.5);
}

plat::Value KPLayerAdjustBrightness::getParams() const {
  return plat::Value::dictionary(
      {{kTypeKey, type()}, {"brightnessValue", float(brightness)}, {"contrastValue", float(contrast)}});
}

void KPLayerAdjustBrightness::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(brightness);
  params[startIndex + 1] = float(contrast);
}

plat::Point KPLayerAdjustBrightness::middlePoint() const {
  // The factor 0.8 keeps the point off the curve's ends: brightness 0.5 gives (127, 128), 1 gives
  // about (24.6, 230.4) and 0 about (229.4, 25.6).
  const float m = float(128 + (brightness - 0.5) * 128 * 2 * 0.8);
  return {255 - double(m), double(m)};
}

void KPLayerAdjustBrightness::fillLookupImage(oZImage& image) const {
  oZCurve curve;
  curve.addPoint({0, 0});
  curve.addPoint(middlePoint());
  curve.addPoint({255, 255});
  curve.setRangeMax(0, 255);
  const double factor = 2 * contrast;
  fillColumns(image, [&](int j) {
    // Clamping must precede the narrowing to a byte. Contrast 1 takes a curve value of 200 to 272,
    // stored as 255; contrast 0 makes every entry 128.
    const auto value = uint8_t(std::clamp(factor * (curve.getCurvePoint(j).y - 128) + 128, 0.0, 255.0));
    return Entry{value, value, value};
  });
}
