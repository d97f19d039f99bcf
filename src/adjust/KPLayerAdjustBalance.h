#pragma once

// Balance (kind 6): a shift of −50..+50 levels per channel in the shadows,
// midtones and highlights, weighted by tone; the snippet keeps the luma.

#include <array>

#include "adjust/KPLayerAdjustLookup.h"

class KPLayerAdjustBalance : public KPLayerAdjustLookup {
 public:
  KPLayerAdjustBalance();
  uint64_t type() const override { return 6; }
  std::string getAdjustFunctionName() const override { return "adjustPixelBalance"; }
  void resetParams() override;
  void readParams(const plat::Value& params) override;
  plat::Value getParams() const override;
  void fillLookupImage(oZImage& image) const override;
  void initTones();

  double shadowRed = 0.5, shadowGreen = 0.5, shadowBlue = 0.5;
  double midRed = 0.5, midGreen = 0.5, midBlue = 0.5;
  double highRed = 0.5, highGreen = 0.5, highBlue = 0.5;
  // The tone range a panel edits; not saved.
  int64_t currentTone = 0;

 private:
  std::array<float, 256> shadows{}, midtones{}, highlights{};
};
