/*
 * Holds one strength whose middle is neutral: 0.5 gives the factor 1 and keeps the colour, 0 gives
 * grey, and 1 doubles the distance from grey.
 */
#pragma once

// Saturation (kind 3): the distance from grey scaled by 2 × saturation.

#include "adjust/KPLayerAdjustUniforms.h"

class KPLayerAdjustSaturation : public KPLayerAdjustUniforms {
 public:
  KPLayerAdjustSaturation() { resetParams(); }
  uint64_t type() const override { return 3; }
  std::string getAdjustFunctionName() const override { return "adjustPixelSaturation"; }
  void resetParams() override { saturation = 0.5; }
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;

  double saturation = 0.5;
};
