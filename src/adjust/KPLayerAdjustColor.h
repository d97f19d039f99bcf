#pragma once

// Color (kind 15): a solid colour taken as the layer's colour outright.

#include "adjust/KPLayerAdjustUniforms.h"

class KPLayerAdjustColor : public KPLayerAdjustUniforms {
 public:
  KPLayerAdjustColor() { resetParams(); }
  uint64_t type() const override { return 15; }
  std::string getAdjustFunctionName() const override { return "adjustPixelSolidColor"; }
  bool ignoreAlpha() const override { return true; }
  void resetParams() override;
  // A record without its colour keys reads as white.
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;

  double red = 0, green = 1, blue = 1;
};
