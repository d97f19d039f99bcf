#pragma once

// Channel mixer's raised panel: the output chooser "Red", "Green", "Blue"
// (red whenever the panel is made; not stored) over the weights of input
// red, green and blue in that output, shown as -200..200. Each write moves
// every slider's snap point to the nearest of the weights -1, 0 and 1.

#include "adjust/KPAdjustColorSliderExtension.h"

class KPChannelMixerExtension : public KPAdjustColorSliderExtension {
 public:
  void syncSliders() override;
  void updateParams() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  KPChannelMixerExtension();
};
