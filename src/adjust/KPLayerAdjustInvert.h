/*
 * Holds three independent switches, one per colour channel, so some channels can be inverted while
 * others stay: with only the red one on, a pixel (0.2, 0.5, 0.9) becomes (0.8, 0.5, 0.9).
 */
#pragma once

// Invert (kind 11): each flagged channel becomes 1 − c.

#include "adjust/KPLayerAdjustUniforms.h"

class KPLayerAdjustInvert : public KPLayerAdjustUniforms {
 public:
  KPLayerAdjustInvert() { resetParams(); }
  uint64_t type() const override { return 11; }
  std::string getAdjustFunctionName() const override { return "adjustPixelInvert"; }
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;

  bool invertRed = true, invertGreen = true, invertBlue = true;
};
