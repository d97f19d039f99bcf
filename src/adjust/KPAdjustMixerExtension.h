#pragma once

// The raised panel of Mixer (kind 7): the output chooser "Red", "Green",
// "Blue" and the three input weights of the chosen output, labelled
// -200..200. The chosen output is the panel's own (red whenever the panel
// is made). After its first drag a slider snaps to the nearest of 0.25,
// 0.5 and 0.75 (weights -1, 0, 1); a value halfway between two marks
// leaves the snap point where it was.

#include "adjust/KPAdjustColorSliderExtension.h"

class KPLayerAdjustMixer;

class KPAdjustMixerExtension : public KPAdjustColorSliderExtension {
 public:
  void syncSliders() override;
  void updateParams() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;
  static void updateSnapForSlider(oZSlider& slider);

 protected:
  KPAdjustMixerExtension();

 private:
  KPLayerAdjustMixer* kind() const;
};
