/*
 * Works out expected filter colours in two stages. The first turns the filter's tone settings into
 * a table with one entry per level, which depends on the filter alone. The second takes a pixel
 * through the colour steps as fractions of 255, rounds each channel to a level and reads that
 * channel's table entry. A whole image is rewritten in place with one shared table; a caller of
 * the per-pixel function has to pass a table made from the same filter.
 */
#include "FilterReference.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "adjust/oZCurve.h"
#include "adjust/oZCurveDB.h"
#include "core/oZImage.h"
#include "gpu/KPActiveFilter.h"

namespace filterref {
namespace {

int curveLevel(const std::vector<int>& points, int level) {
  oZCurve curve;
  // The points are a flat list of x, y pairs, and a last value without a partner is ignored.
  for (size_t i = 0; i + 1 < points.size(); i += 2)
    curve.addPoint({double(points[i]), double(points[i + 1])});
  curve.setRangeMax(0, 255);
  return int(std::clamp(curve.getCurvePoint(level).y, 0.0, 255.0));
}

double luminance(const std::array<double, 3>& c) {
  return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

}  // namespace

namespace {
std::array<int, 3> lookupEntry(const KPActiveFilter& f, int level) {
  float v = std::min(f.brightness() * 255.0f + f.exposure() * float(level), 255.0f);
  v = std::max(v, 0.0f);
  // Contrast moves the level away from 128: at contrast 0.5, 200 becomes 200 + 0.5 × 72 = 236.
  v = std::max(std::min(v + f.contrast() * (v - 128.0f), 255.0f), 0.0f);
  const float gains[3] = {f.red(), f.green(), f.blue()};
  const bool inverted[3] = {f.invertRed(), f.invertGreen(), f.invertBlue()};
  const std::vector<int> channelCurves[3] = {f.redCurve(), f.greenCurve(), f.blueCurve()};
  const std::vector<int> valueCurve = f.valueCurve();
  std::shared_ptr<oZImage> mapping;
  // Index 0 means no preset, so preset n reads mapping n − 1.
  if (f.effectIndex() >= 1 && oZCurveDB::getCurveDB())
    mapping = oZCurveDB::getCurveDB()->getMappingForIndex(f.effectIndex() - 1);
  std::array<int, 3> entry{};
  for (int c = 0; c < 3; ++c) {
    float value = std::min(gains[c] * v, 255.0f);
    if (inverted[c]) value = 255.0f - value;
    int byte = int(value);
    if (mapping) {
      const float s = f.effectStrenght();
      byte = int((1 - s) * float(byte) + s * float(mapping->getPixelY(byte, 0)[c]));
    }
    // The channel's own curve runs first and its result is the input of the shared value curve;
    // swapping them changes the colours.
    entry[c] = curveLevel(valueCurve, curveLevel(channelCurves[c], byte));
  }
  return entry;
}
}  // namespace

Table lookupTable(const KPActiveFilter& filter) {
  Table table{};
  for (int level = 0; level < 256; ++level) table[level] = lookupEntry(filter, level);
  return table;
}

std::array<uint8_t, 4> filterPixel(const KPActiveFilter& f, const Table& table,
                                   const std::array<uint8_t, 4>& pixel) {
  std::array<double, 3> c{pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0};
  if (f.isGrayFilterActive()) {
    const double l = luminance(c);
    for (double& x : c) x = x + (l - x) * f.effectStrenght();
  }
  // Grey wins over hue and saturation, which are both skipped while it is active.
  if (f.isHueFilterActive() && !f.isGrayFilterActive()) {
    const double u = std::cos(f.hue() * std::numbers::pi);
    const double w = std::sin(f.hue() * std::numbers::pi);
    const double m[3][3] = {
        {0.299 + 0.701 * u + 0.168 * w, 0.587 - 0.587 * u + 0.330 * w, 0.114 - 0.114 * u - 0.497 * w},
        {0.299 - 0.299 * u - 0.328 * w, 0.587 + 0.413 * u + 0.035 * w, 0.114 - 0.114 * u + 0.292 * w},
        {0.299 - 0.3 * u + 1.25 * w, 0.587 - 0.588 * u - 1.05 * w, 0.114 + 0.886 * u - 0.203 * w}};
    std::array<double, 3> turned{};
    for (int r = 0; r < 3; ++r)
      turned[r] = std::clamp(m[r][0] * c[0] + m[r][1] * c[1] + m[r][2] * c[2], 0.0, 1.0);
    c = turned;
  }
  if (f.isSaturationFilterActive() && !f.isGrayFilterActive()) {
    const double l = luminance(c);
    for (double& x : c) x = std::clamp(l + (x - l) * f.saturation(), 0.0, 1.0);
  }
  std::array<uint8_t, 4> out{pixel};
  for (int k = 0; k < 3; ++k) {
    // Rounding matters here: a channel that no step changed comes back to its own level, where
    // truncation could land one lower.
    const int level = int(std::lround(c[k] * 255));
    out[k] = uint8_t(f.isLookupFilterActive() ? table[level][k] : level);
  }
  return out;
}

void filterImage(const KPActiveFilter& filter, oZImage& image) {
  const Table table = lookupTable(filter);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      uint8_t* p = image.getPixelY(x, y);
      const auto out = filterPixel(filter, table, {p[0], p[1], p[2], p[3]});
      std::copy(out.begin(), out.end(), p);
    }
}

}  // namespace filterref
