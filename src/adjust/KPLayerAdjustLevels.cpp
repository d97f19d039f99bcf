/*
 * Turns four sets of input and output limits into one 256-column lookup table. Each channel gets a
 * curve from its limits, the curve is sampled into bytes, and the entries outside the input limits
 * are replaced by the output limits. The value channel's table is then applied to the results of
 * the red, green and blue tables. Records carry the same limits as one flat array, which is taken
 * whole or not at all.
 */
#include "adjust/KPLayerAdjustLevels.h"

#include <algorithm>
#include <cmath>

#include "adjust/KPAdjustRecord.h"
#include "adjust/KPToneMap.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kArrayKey = "levelsArray";

// Orders the bounds first, because std::clamp needs low <= high and an output low above the output
// high is a valid way to invert a channel.
double within(double value, double a, double b) {
  return std::clamp(value, std::min(a, b), std::max(a, b));
}
}  // namespace

void KPLayerAdjustLevels::resetParams() {
  for (auto& levels : inLevels) levels.reset();
  for (auto& limits : outLevels) limits.reset();
  // Not part of the record: getParams leaves it out and readParams does not touch it.
  currentChannel = 0;
}

// The order is the storage format and must match unpackParamsFromArray: four low, mid, high
// triples at 0..11, then four low, high pairs at 12..19. Green, k = 1, sits at 3..5 and 14..15.
std::vector<double> KPLayerAdjustLevels::packParamsIntoArray() const {
  std::vector<double> values;
  for (const auto& levels : inLevels) values.insert(values.end(), {levels.low, levels.mid, levels.high});
  for (const auto& limits : outLevels) values.insert(values.end(), {limits.low, limits.high});
  return values;
}

void KPLayerAdjustLevels::unpackParamsFromArray(const std::vector<double>& values) {
  const bool whole = values.size() == kArrayCount;
  auto at = [&](size_t i) { return whole ? values[i] : 0.0; };
  for (size_t k = 0; k < 4; ++k) {
    inLevels[k] = {at(3 * k), at(3 * k + 1), at(3 * k + 2)};
    outLevels[k] = {at(12 + 2 * k), at(13 + 2 * k)};
  }
}

void KPLayerAdjustLevels::readParams(const plat::Value& params) {
  const auto stored = KPAdjustRecord::numbers(params, kArrayKey, 0, 1);
  std::vector<double> values = stored.value_or(std::vector<double>{});
  if (stored && values.size() != kArrayCount) {
    plat::logError("Level record: \"{}\" holds {} numbers, not {}; read as missing", kArrayKey,
                   values.size(), kArrayCount);
    values.clear();
  }
  // One bad channel discards the whole array. Clearing it makes the size test fail, which ends the
  // loop before the next index is read.
  for (size_t k = 0; values.size() == kArrayCount && k < 4; ++k) {
    if (values[3 * k] != values[3 * k + 2]) continue;
    plat::logError("Level record: channel {} has input low equal to input high; read as missing", k);
    values.clear();
  }
  unpackParamsFromArray(values);
}

plat::Value KPLayerAdjustLevels::getParams() const {
  return plat::Value::dictionary(
      {{kTypeKey, type()}, {kArrayKey, KPAdjustRecord::array(packParamsIntoArray())}});
}

oZCurve KPLayerAdjustLevels::createCurveWithLevelsLimits(const KPLevelsTriplate& levels,
                                                         const KPLevelsPair& limits) {
  const float lo = float(levels.low), mid = float(levels.mid), hi = float(levels.high);
  const float olo = float(limits.low), ohi = float(limits.high);
  oZCurve curve;
  if (lo == 0) {
    curve.addPoint({0, 255.0 * olo});
  } else {
    curve.addPoint({0, 0});
    curve.addPoint({255.0 * lo, 255.0 * olo});
  }
  const float dx = hi - lo, dy = ohi - olo;
  if (dx != 0) {
    const float length = 255 * std::sqrt(dx * dx + dy * dy);
    const float t = (mid - lo) / dx;
    const float alpha = std::atan(dy / dx);
    // The middle point is placed by angle, not by its x. With t = 0.5 theta equals alpha and the
    // point lies on the straight line; a smaller t steepens the angle and lifts a rising curve.
    // For limits 0..1 on both sides and mid 0.5, r is about 155 and the point about (110, 110);
    // mid 0.25 turns 45 degrees into 67.5 and gives about (59, 143).
    const float theta = float(double(alpha) + 2 * (0.5 - double(t)) * double(alpha));
    const float r = 0.43f * length;
    curve.addPoint({within(255.0 * lo + r * std::cos(theta), 255.0 * lo, 255.0 * hi),
                    within(255.0 * olo + r * std::sin(theta), 255.0 * olo, 255.0 * ohi)});
  }
  if (hi == 1) {
    curve.addPoint({255, 255.0 * ohi});
  } else {
    curve.addPoint({255.0 * hi, 255.0 * ohi});
    curve.addPoint({255, 255});
  }
  curve.setRangeMax(0, 255);
  return curve;
}

std::array<uint8_t, 256> KPLayerAdjustLevels::levelsTable(const KPLevelsTriplate& levels,
                                                          const KPLevelsPair& limits) {
  auto curve = createCurveWithLevelsLimits(levels, limits);
  const auto samples = KPToneMap::sample(curve);
  // Truncates, so 0.5 becomes 127. The result is an int to compare directly with j.
  const auto byte = [](double fraction) { return int(uint8_t(int64_t(255 * float(fraction)))); };
  const int inLo = byte(levels.low), inHi = byte(levels.high);
  const int outLo = byte(limits.low), outHi = byte(limits.high);
  std::array<uint8_t, 256> table{};
  // The low test comes first and wins where the limits meet: with both inputs at 0.5, levels
  // 0..127 get outLo and 128..255 get outHi.
  for (int j = 0; j < 256; ++j)
    table[size_t(j)] = uint8_t(j <= inLo ? outLo : j >= inHi ? outHi : samples[size_t(j)]);
  return table;
}

void KPLayerAdjustLevels::fillLookupImage(oZImage& image) const {
  std::array<std::array<uint8_t, 256>, 4> tables{};
  for (size_t k = 0; k < 4; ++k) tables[k] = levelsTable(inLevels[k], outLevels[k]);
  const auto& value = tables[3];
  fillColumns(image, [&](int j) {
    const auto i = size_t(j);
    // Colour table first, value table second: if red maps 100 to 150, column 100 stores
    // value[150].
    return Entry{value[tables[0][i]], value[tables[1][i]], value[tables[2][i]]};
  });
}
