#pragma once

// Mixer (kind 7): each output channel a weighted sum of the three inputs, a
// stored weight v standing for the factor (v − 0.5) × 4; optionally grey.

#include "adjust/KPLayerAdjustUniforms.h"

class KPLayerAdjustMixer : public KPLayerAdjustUniforms {
 public:
  KPLayerAdjustMixer() { resetParams(); }
  uint64_t type() const override { return 7; }
  std::string getAdjustFunctionName() const override { return "adjustPixelMixer"; }
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;

  bool isGray = false;
  // <input>Weight<output>.
  double redWeightRed = 0.75, greenWeightRed = 0.5, blueWeightRed = 0.5;
  double redWeightGreen = 0.5, greenWeightGreen = 0.75, blueWeightGreen = 0.5;
  double redWeightBlue = 0.5, greenWeightBlue = 0.5, blueWeightBlue = 0.75;
};
