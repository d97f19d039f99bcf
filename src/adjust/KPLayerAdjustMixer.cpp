/*
 * One table ties each weight's record key, field and reset value together, and resetting, reading,
 * writing and filling the uniforms all loop over it. The reset weights leave colours unchanged:
 * 0.75 stands for the factor 1 and 0.5 for 0.
 */
#include "adjust/KPLayerAdjustMixer.h"

#include "adjust/KPAdjustRecord.h"

namespace {
// The member pointer lets one constant table serve every mixer object; this->*field picks the
// weight in the current one.
struct Weight {
  const char* key;
  double KPLayerAdjustMixer::*field;
  double reset;
};
// In slot order 1..9.
constexpr Weight kWeights[] = {
    {"mixerRedWeightRed", &KPLayerAdjustMixer::redWeightRed, 0.75},
    {"mixerGreenWeightRed", &KPLayerAdjustMixer::greenWeightRed, 0.5},
    {"mixerBlueWeightRed", &KPLayerAdjustMixer::blueWeightRed, 0.5},
    {"mixerRedWeightGreen", &KPLayerAdjustMixer::redWeightGreen, 0.5},
    {"mixerGreenWeightGreen", &KPLayerAdjustMixer::greenWeightGreen, 0.75},
    {"mixerBlueWeightGreen", &KPLayerAdjustMixer::blueWeightGreen, 0.5},
    {"mixerRedWeightBlue", &KPLayerAdjustMixer::redWeightBlue, 0.5},
    {"mixerGreenWeightBlue", &KPLayerAdjustMixer::greenWeightBlue, 0.5},
    {"mixerBlueWeightBlue", &KPLayerAdjustMixer::blueWeightBlue, 0.75},
};
}  // namespace

void KPLayerAdjustMixer::resetParams() {
  isGray = false;
  for (const auto& weight : kWeights) this->*weight.field = weight.reset;
}

void KPLayerAdjustMixer::readParams(const plat::Value& params) {
  // The reset value doubles as the fallback, so reading and resetting share one set of defaults.
  for (const auto& weight : kWeights)
    this->*weight.field = KPAdjustRecord::fraction(params, weight.key, weight.reset);
  isGray = KPAdjustRecord::flag(params, "mixerIsGray", false);
}

plat::Value KPLayerAdjustMixer::getParams() const {
  plat::Value record = plat::Value::dictionary({{kTypeKey, type()}});
  for (const auto& weight : kWeights) record[weight.key] = float(this->*weight.field);
  record["mixerIsGray"] = isGray;
  return record;
}

// Writes ten consecutive floats: the grey flag at startIndex, then the weights in kWeights order.
// Reordering the table would move weights to other slots, for example blueWeightBlue from
// startIndex + 9.
void KPLayerAdjustMixer::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = isGray ? 1.0f : 0.0f;
  for (int k = 0; k < 9; ++k) params[startIndex + 1 + k] = float(this->*kWeights[k].field);
}
