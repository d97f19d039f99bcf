#pragma once

// Color Map (kind 12): the colour of a multi-stop ramp indexed by the
// brightness below, shifted by the level.

#include <vector>

#include "adjust/KPLayerAdjustLookup.h"

class KPLayerAdjustColorMap : public KPLayerAdjustLookup {
 public:
  KPLayerAdjustColorMap() { resetParams(); }
  uint64_t type() const override { return 12; }
  std::string getAdjustFunctionName() const override { return "adjustPixelColorMap"; }
  void resetParams() override;
  // A colour list that does not hold 4 numbers for each inner position and
  // the two ends reads as missing, together with its positions.
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillParamsIntoStartIndex(float* params, int startIndex) const override;
  void fillLookupImage(oZImage& image) const override;

  // Red, green, blue, alpha per stop, the first stop (black input) first.
  std::vector<double> colors;
  // The inner stops' positions, 0..1 ascending.
  std::vector<double> positions;
  double level = 0.5;
};
