/*
 * Keeps four point lists, for red, green, blue and a master curve, and bakes them into one lookup
 * table. kChannels pairs each record key with its list so that reset, reading and saving treat the
 * four alike. fillLookupImage makes a curve from each list and lets KPToneMap combine them.
 */
#include "adjust/KPLayerAdjustCurve.h"

#include "adjust/KPAdjustRecord.h"
#include "adjust/KPToneMap.h"

namespace {
struct Channel {
  const char* key;
  std::vector<double> KPLayerAdjustCurve::*points;
};
constexpr Channel kChannels[] = {{"curveRedPoints", &KPLayerAdjustCurve::redPoints},
                                 {"curveGreenPoints", &KPLayerAdjustCurve::greenPoints},
                                 {"curveBluePoints", &KPLayerAdjustCurve::bluePoints},
                                 {"curveValuePoints", &KPLayerAdjustCurve::valuePoints}};
}  // namespace

void KPLayerAdjustCurve::resetParams() {
  // Two points, (0, 0) and (255, 255), make the straight line that leaves levels unchanged.
  for (const auto& channel : kChannels) this->*channel.points = {0, 0, 255, 255};
}

// A list that cannot be read becomes empty, not the straight line of resetParams.
void KPLayerAdjustCurve::readParams(const plat::Value& params) {
  for (const auto& channel : kChannels)
    this->*channel.points =
        KPAdjustRecord::numbers(params, channel.key, 0, 255, 2).value_or(std::vector<double>{});
}

plat::Value KPLayerAdjustCurve::getParams() const {
  plat::Value record = plat::Value::dictionary({{kTypeKey, type()}});
  for (const auto& channel : kChannels) {
    plat::Value points = plat::Value::array();
    // Coordinates are saved as whole numbers by truncation, so 127.9 is stored as 127.
    for (double v : this->*channel.points) points.push_back(int64_t(v));
    record[channel.key] = std::move(points);
  }
  return record;
}

void KPLayerAdjustCurve::fillLookupImage(oZImage& image) const {
  auto red = KPToneMap::createCurveFromArray(redPoints);
  auto green = KPToneMap::createCurveFromArray(greenPoints);
  auto blue = KPToneMap::createCurveFromArray(bluePoints);
  auto value = KPToneMap::createCurveFromArray(valuePoints);
  // The combined map is made once, before the columns are filled; the function below just picks
  // the entry for column j.
  const auto map = KPToneMap::createToneMapFromRedGreenBlueValue(red, green, blue, value);
  fillColumns(image, [&](int j) {
    const auto& e = map[size_t(j)];
    return Entry{e[0], e[1], e[2]};
  });
}
