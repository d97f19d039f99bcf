#pragma once

// Balance's raised panel: "Shadows", "Midtone", "Highlights" over the red,
// green and blue shifts of the chosen tone (-100..100), which the store
// keeps as balanceCurrentTone. A tone outside 0..2 leaves the sliders alone.

#include "adjust/KPAdjustColorSliderExtension.h"

class KPBalanceExtension : public KPAdjustColorSliderExtension {
 public:
  void syncSliders() override;
  void updateParams() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  KPBalanceExtension();
};
