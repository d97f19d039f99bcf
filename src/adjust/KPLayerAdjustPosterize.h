/*
 * Holds a single strength where a higher value means finer steps: the default 0.5 gives a step of
 * 0.50391, and 1 gives 0.00391, about one 8-bit level.
 */
#pragma once

// Posterize (kind 9): the luma quantised in steps of 1 − levels + 0.00391.

#include "adjust/KPLayerAdjustUniforms.h"

class KPLayerAdjustPosterize : public KPLayerAdjustUniforms {
 public:
  KPLayerAdjustPosterize() { resetParams(); }
  uint64_t type() const override { return 9; }
  std::string getAdjustFunctionName() const override { return "adjustPixelPosterize"; }
  void resetParams() override { levels = 0.5; }
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;

  double levels = 0.5;
};
