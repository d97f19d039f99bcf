#pragma once

// Targeted adjust's panel: sections "Brightness", "Contrast", "Exposure",
// "Saturation" and "Hue", the slider shown as -100..100 (hue -180..180) and
// snapping at the neutral middle. A drag makes the store's change passing
// until it ends.

#include "colortools/KPColorToolSliderSettings.h"
#include "uikit/oZSegmentedControlDelegate.h"

class KPTargetedAdjustSettings : public KPColorToolSliderSettings, public oZSegmentedControlDelegate {
 public:
  void willUpdateSettings() override;
  void didUpdateSettings() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  KPTargetedAdjustSettings();
};
