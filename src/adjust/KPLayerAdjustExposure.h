/*
 * Declares an adjustment whose whole state is one number, with neutral as its reset value and one
 * curve shared by all three channels.
 */
#pragma once

// Exposure (kind 2): a gain of 2e below the neutral 0.5 and 1 / (2 − 2e)
// above it.

#include "adjust/KPLayerAdjustLookup.h"

class KPLayerAdjustExposure : public KPLayerAdjustLookup {
 public:
  // A virtual call in a constructor runs this class's version, never a further override.
  KPLayerAdjustExposure() { resetParams(); }
  uint64_t type() const override { return 2; }
  std::string getAdjustFunctionName() const override { return "adjustPixelExposure"; }
  bool looksUpEachChannel() const override { return true; }
  void resetParams() override { exposure = 0.5; }
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;
  void fillLookupImage(oZImage& image) const override;

  double exposure = 0.5;
};
