#pragma once

// Colour map's panel: "Colors", the stop editor of the adjustment's colour
// map; "Amount" and "Level" on the slider; "Presets", the strip of ready-made
// ramps (the table's last row has no cell). The stops live in the store
// (colorMapColors, colorMapPositions); every painting of the ramp writes
// them back and leaves the ramp in the store as colorMapImage, which is the
// only way it reaches the filter.

#include <vector>

#include "adjust/KPAdjustColorMapSettings.h"

class KPColorMapSettings : public KPAdjustColorMapSettings {
 public:
  static constexpr double kMenuPressDuration = 0.6;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  Stops stops() const override;

 protected:
  KPColorMapSettings();
  void viewDidLoad() override;
  void willLoadPreset() override {}
  void rampPainted() override;

 private:
  mutable std::vector<double> colors_;
  mutable std::vector<double> positions_;
};
