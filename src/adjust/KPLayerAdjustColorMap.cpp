/*
 * Holds a colour ramp as a flat list of stops plus the positions of the inner stops, the two ends
 * being implied. readParams enforces the match between the two lists, and fillLookupImage paints
 * the ramp from them. The level leaves the table alone and travels as a float parameter.
 */
#include "adjust/KPLayerAdjustColorMap.h"

#include "adjust/KPAdjustRecord.h"
#include "core/oZImage.h"
#include "platform/foundation/Log.h"
#include "uikit/KPLinearGradientMaker.h"

void KPLayerAdjustColorMap::resetParams() {
  level = 0.5;
  // Twelve numbers make three stops, which fits the single inner position: 4 * (1 + 2).
  colors = {1, 0.5, 0, 1, 0.5, 0.35, 0, 1, 0, 0.3, 0, 1};
  positions = {0.5};
}

void KPLayerAdjustColorMap::readParams(const plat::Value& params) {
  auto readColors = KPAdjustRecord::numbers(params, "colorMapColor", 0, 1, 4);
  auto readPositions = KPAdjustRecord::numbers(params, "colorMapPosition", 0, 1);
  const size_t inner = readPositions ? readPositions->size() : 0;
  // Three inner positions call for 20 numbers, and missing positions count as none, which calls
  // for 8. An empty colour list passes this check.
  if (readColors && !readColors->empty() && readColors->size() != 4 * (inner + 2)) {
    plat::logError("Color Map record: {} colour numbers for {} inner stops, not {}; read as missing",
                   readColors->size(), inner, 4 * (inner + 2));
    readColors.reset();
    readPositions.reset();
  }
  colors = readColors.value_or(std::vector<double>{});
  positions = readPositions.value_or(std::vector<double>{});
  level = KPAdjustRecord::fraction(params, "colorMapLevel", 0);
}

plat::Value KPLayerAdjustColorMap::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()},
                                  {"colorMapColor", KPAdjustRecord::array(colors)},
                                  {"colorMapPosition", KPAdjustRecord::array(positions)},
                                  {"colorMapLevel", float(level)}});
}

void KPLayerAdjustColorMap::fillParamsIntoStartIndex(float* params, int startIndex) const {
  // Centres the level on zero: 0.5 gives 0, while 0 and 1 give -0.75 and +0.75.
  params[startIndex] = float((level - 0.5) * 1.5);
}

void KPLayerAdjustColorMap::fillLookupImage(oZImage& image) const {
  const std::vector<float> stops(colors.begin(), colors.end());
  const std::vector<float> at(positions.begin(), positions.end());
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(image, stops, at);
  // Follows the painting, so the table ends up opaque whatever alpha the stops carry.
  image.setAlpha(255);
}
