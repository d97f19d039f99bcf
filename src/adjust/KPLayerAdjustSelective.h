#pragma once

// Color Range (kind 17): changes hue, saturation and intensity of the colours
// whose hue lies near a centre hue. The table is 512 wide: the first half
// holds the three changes, column 256 + a the share of hue a / 255 (hue as the
// hue dial shows it: a fraction of the circle, red 0, green 1/3, blue 2/3).

#include "adjust/KPLayerAdjustLookup.h"

class KPLayerAdjustSelective : public KPLayerAdjustLookup {
 public:
  KPLayerAdjustSelective() { resetParams(); }
  uint64_t type() const override { return 17; }
  std::string getAdjustFunctionName() const override { return "adjustPixelSelective"; }
  plat::Size lookupImageSize() const override { return {512, 2}; }
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillLookupImage(oZImage& image) const override;
  // The share of hue column a (0..255) that is changed, 0..1.
  double amountAt(int a) const;

  double angle = 0, range = 0.5, hue = 0.5, saturation = 0.5, intensity = 0.2;
  bool invert = false;
};
