#pragma once

// The raised panel of Balance (kind 6): the tone chooser "Shadows",
// "Midtone", "Highlights" and the three colour shifts of the chosen tone,
// labelled -100..100. The tone lives in the adjustment (currentTone);
// choosing one writes it and shows that tone's values without writing them.

#include "adjust/KPAdjustColorSliderExtension.h"

class KPLayerAdjustBalance;

class KPAdjustBalanceExtension : public KPAdjustColorSliderExtension {
 public:
  void syncSliders() override;
  void updateParams() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  KPAdjustBalanceExtension();

 private:
  KPLayerAdjustBalance* kind() const;
};
