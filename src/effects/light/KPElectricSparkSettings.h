#pragma once

// The electric spark's panel: eight slider tabs ("Glow", "Brightness",
// "Margin" shown from -100 to 100, "Distort", "Details", "Fill", "Refine"
// showing and writing 1 - smoothen, "Seed") beside the spark colour button.

#include "effects/stylise/KPColorSliderSettings.h"

class KPElectricSparkSettings : public KPColorSliderSettings {
 public:
  static constexpr int64_t kRefine = 6;

  void updateSlider() override;
  void updateSettings() override;

 protected:
  KPElectricSparkSettings();
};
