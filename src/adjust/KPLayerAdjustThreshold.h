/*
 * Holds one number, the threshold; as a kind that works through uniforms alone, it supplies that
 * number and the name of its shader function and leaves the layer image untouched.
 */
#pragma once

// Threshold (kind 10): black or white by the grey 0.3 R + 0.59 G + 0.11 B.

#include "adjust/KPLayerAdjustUniforms.h"

class KPLayerAdjustThreshold : public KPLayerAdjustUniforms {
 public:
  KPLayerAdjustThreshold() { resetParams(); }
  uint64_t type() const override { return 10; }
  std::string getAdjustFunctionName() const override { return "adjustPixelThreshold"; }
  void resetParams() override { threshold = 0.5; }
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;

  double threshold = 0.5;
};
