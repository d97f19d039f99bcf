#pragma once

// Brightness and contrast (kind 1): a tone curve whose middle point moves
// along x + y = 255, then a contrast factor of 2 × contrast about 128.

#include "adjust/KPLayerAdjustLookup.h"

class KPLayerAdjustBrightness : public KPLayerAdjustLookup {
 public:
  KPLayerAdjustBrightness() { resetParams(); }
  uint64_t type() const override { return 1; }
  std::string getAdjustFunctionName() const override { return "adjustPixelBrightness"; }
  bool looksUpEachChannel() const override { return true; }
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;
  void fillLookupImage(oZImage& image) const override;
  // The curve's middle control point.
  plat::Point middlePoint() const;

  double brightness = 0.5;
  double contrast = 0.5;
};
