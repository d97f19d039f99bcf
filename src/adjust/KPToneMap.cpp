/*
 * Turns control points into curves, samples each curve into 256 bytes and chains the samples into
 * one table.
 */
#include "adjust/KPToneMap.h"

#include <algorithm>

oZCurve KPToneMap::createCurveFromArray(const std::vector<double>& points) {
  oZCurve curve;
  for (size_t i = 0; i + 1 < points.size(); i += 2)
    curve.addPoint({double(int64_t(points[i])), double(int64_t(points[i + 1]))});
  curve.setRangeMax(0, 255);
  return curve;
}

KPToneMap::Samples KPToneMap::sample(oZCurve& curve) {
  Samples samples{};
  for (int j = 0; j < 256; ++j)
    samples[size_t(j)] = uint8_t(std::clamp(curve.getCurvePoint(j).y, 0.0, 255.0));
  return samples;
}

KPToneMap::Map KPToneMap::createToneMapFromRedGreenBlueValue(oZCurve& red, oZCurve& green, oZCurve& blue,
                                                             oZCurve& value) {
  const Samples r = sample(red), g = sample(green), b = sample(blue), v = sample(value);
  Map map{};
  // If r[10] is 40 and v[40] is 55, map[10] gets red 55; a byte index cannot leave the 256
  // entries.
  for (size_t i = 0; i < 256; ++i) map[i] = {v[r[i]], v[g[i]], v[b[i]], v[i]};
  return map;
}
