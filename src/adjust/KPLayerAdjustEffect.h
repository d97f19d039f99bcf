#pragma once

// Effect (kind 8): a tone-curve preset mixed with the identity by strength;
// the monochrome presets first turn the picture grey.

#include "adjust/KPLayerAdjustLookup.h"

class KPLayerAdjustEffect : public KPLayerAdjustLookup {
 public:
  KPLayerAdjustEffect() { resetParams(); }
  uint64_t type() const override { return 8; }
  std::string getAdjustFunctionName() const override { return "adjustPixelLookup"; }
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;
  // Without a preset of that number the table is the identity.
  void fillLookupImage(oZImage& image) const override;

  // 0 none, n the preset n - 1.
  int32_t effectIndex = 0;
  double effectStrength = 1;
};
