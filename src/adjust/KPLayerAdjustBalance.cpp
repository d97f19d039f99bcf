/*
 * Turns nine slider values of 0..1 into a lookup table with a separate column of results per
 * channel. The constructor prepares three tables of tone weights, which fillLookupImage combines
 * with the sliders. Reset, reading, saving and table building all walk kValues, whose order
 * matters because fillLookupImage derives channel and tone from the index.
 */
#include "adjust/KPLayerAdjustBalance.h"

#include <algorithm>
#include <cmath>

#include "adjust/KPAdjustRecord.h"

namespace {
struct Setting {
  const char* key;
  double KPLayerAdjustBalance::*field;
};
// Channel-major: red shadow, mid, high, then green, then blue.
constexpr Setting kValues[] = {
    {"balanceShadowRed", &KPLayerAdjustBalance::shadowRed},
    {"balanceMidRed", &KPLayerAdjustBalance::midRed},
    {"balanceHighRed", &KPLayerAdjustBalance::highRed},
    {"balanceShadowGreen", &KPLayerAdjustBalance::shadowGreen},
    {"balanceMidGreen", &KPLayerAdjustBalance::midGreen},
    {"balanceHighGreen", &KPLayerAdjustBalance::highGreen},
    {"balanceShadowBlue", &KPLayerAdjustBalance::shadowBlue},
    {"balanceMidBlue", &KPLayerAdjustBalance::midBlue},
    {"balanceHighBlue", &KPLayerAdjustBalance::highBlue},
};
}  // namespace

KPLayerAdjustBalance::KPLayerAdjustBalance() {
  initTones();
  resetParams();
}

// Shadow weight falls from 1 at level 0 to 0 at 255, and highlight weight mirrors it. Midtone
// weight peaks at 1 for level 128 and is 0 at level 0 and 1/128 at 255.
void KPLayerAdjustBalance::initTones() {
  for (int i = 0; i < 256; ++i) {
    shadows[size_t(i)] = float(255 - i) / 255.0f;
    midtones[size_t(i)] = float(128 - std::abs(i - 128)) / 128.0f;
    highlights[size_t(i)] = float(i) / 255.0f;
  }
}

void KPLayerAdjustBalance::resetParams() {
  for (const auto& value : kValues) this->*value.field = 0.5;
  currentTone = 0;
}

void KPLayerAdjustBalance::readParams(const plat::Value& params) {
  for (const auto& value : kValues) this->*value.field = KPAdjustRecord::fraction(params, value.key, 0.5);
}

plat::Value KPLayerAdjustBalance::getParams() const {
  plat::Value record = plat::Value::dictionary({{kTypeKey, type()}});
  for (const auto& value : kValues) record[value.key] = float(this->*value.field);
  return record;
}

void KPLayerAdjustBalance::fillLookupImage(oZImage& image) const {
  // Shadow, mid, high shift of each channel.
  std::array<std::array<float, 3>, 3> shifts{};
  // A slider at 0.5 gives no shift, 0 gives -50 and 1 gives +50. Index 5 lands in row 1, column 2,
  // which is green highlights.
  for (size_t k = 0; k < 9; ++k) shifts[k / 3][k % 3] = float((this->*kValues[k].field - 0.5) * 2 * 50);
  const std::array<const std::array<float, 256>*, 3> tones{&shadows, &midtones, &highlights};
  fillColumns(image, [&](int j) {
    Entry entry{};
    for (size_t channel = 0; channel < 3; ++channel) {
      int value = j;
      // The shifts add up on a running value that is truncated and clamped after each tone, while
      // the weight is still read at the input level j. With shadow and mid both at 1, level 128
      // goes to 152 and then 202.
      for (size_t tone = 0; tone < 3; ++tone)
        value = std::clamp(int(float(value) + (*tones[tone])[size_t(j)] * shifts[channel][tone]), 0, 255);
      entry[channel] = uint8_t(value);
    }
    return entry;
  });
}
