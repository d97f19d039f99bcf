/*
 * Builds a two-part table: the three changes as constants in the first 256 columns, and in the
 * next 256 how strongly each hue takes part. The share falls from 1 at the centre hue to 0 at the
 * edge of the range, measured round the hue circle.
 */
#include "adjust/KPLayerAdjustSelective.h"

#include <algorithm>
#include <cmath>

#include "adjust/KPAdjustRecord.h"

void KPLayerAdjustSelective::resetParams() {
  angle = 0;
  range = 0.5;
  hue = 0.5;
  saturation = 0.5;
  intensity = 0.2;
  invert = false;
}

// The fallbacks repeat the values in resetParams; the two lists must be changed together.
void KPLayerAdjustSelective::readParams(const plat::Value& params) {
  angle = KPAdjustRecord::fraction(params, "selectiveAngle", 0);
  range = KPAdjustRecord::fraction(params, "selectiveRange", 0.5);
  hue = KPAdjustRecord::fraction(params, "selectiveHue", 0.5);
  saturation = KPAdjustRecord::fraction(params, "selectiveSaturation", 0.5);
  intensity = KPAdjustRecord::fraction(params, "selectiveIntensity", 0.2);
  invert = KPAdjustRecord::flag(params, "selectiveInvert", false);
}

plat::Value KPLayerAdjustSelective::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()},
                                  {"selectiveAngle", float(angle)},
                                  {"selectiveRange", float(range)},
                                  {"selectiveHue", float(hue)},
                                  {"selectiveSaturation", float(saturation)},
                                  {"selectiveIntensity", float(intensity)},
                                  {"selectiveInvert", invert}});
}

double KPLayerAdjustSelective::amountAt(int a) const {
  const double centre = std::clamp(angle * 255, 0.0, 255.0);
  double d = std::abs(centre - a);
  // Hue is a circle, so the shorter way round counts: with the centre at 0, column 250 is 5 away,
  // not 250.
  d = std::min(d, 255 - d);
  const double width = range * 128;
  // A range of 0 makes the width 0; d < width is then false and the division is not reached. With
  // range 0.5 the width is 64, so d = 32 gives 1 - 0.5^1.5, about 0.65.
  const double w = d < width ? 1 - std::pow(d / width, 1.5) : 0;
  return invert ? 1 - w : w;
}

void KPLayerAdjustSelective::fillLookupImage(oZImage& image) const {
  // The channel order is saturation, hue, intensity. The fields must lie in 0..1, as converting a
  // larger product to uint8_t is undefined.
  const Entry changes{uint8_t(255 * saturation), uint8_t(255 * hue), uint8_t(255 * intensity)};
  fillColumns(image, [&](int) { return changes; });
  fillColumns(
      image,
      [&](int a) {
        return Entry{uint8_t(255 * amountAt(a)), 255, 255};
      },
      256);
}
