#pragma once

// Colour range's panel: one section, "Color Range", whose slider sets the
// width of the range (0..100); the raised KPColorRangeExtension follows it
// while it moves and fades its surroundings meanwhile; the slider's value
// bubble shows on the top view, above the raised panel.

#include "colortools/KPColorToolSliderSettings.h"

class KPColorRangeSettings : public KPColorToolSliderSettings {
 public:
  void viewDidLoad() override;
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void updateSettings() override;
  void doReset() override;
  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanged(oZSlider& slider, float value) override;

 protected:
  KPColorRangeSettings()
      : KPColorToolSliderSettings(std::vector<Section>{{"Color Range", "selectiveColorRange"}}) {}
};
