#pragma once

// Curve (kind 4): a red, green, blue and master curve; the master applies
// after each channel's own curve.

#include <vector>

#include "adjust/KPLayerAdjustLookup.h"

class KPLayerAdjustCurve : public KPLayerAdjustLookup {
 public:
  KPLayerAdjustCurve() { resetParams(); }
  uint64_t type() const override { return 4; }
  std::string getAdjustFunctionName() const override { return "adjustPixelCurve"; }
  bool looksUpEachChannel() const override { return true; }
  // Leaves currentChannel as it is.
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillLookupImage(oZImage& image) const override;

  // x0, y0, x1, y1, ... on 0..255.
  std::vector<double> redPoints, greenPoints, bluePoints, valuePoints;
  // The channel a panel edits; not saved.
  int64_t currentChannel = 0;
};
