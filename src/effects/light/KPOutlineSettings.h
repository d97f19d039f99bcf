#pragma once

// The mask outline's panel: "Thickness" (the slider shows outlineThickness /
// 100 and writes value x 100) and "Glow" (outlineGlow as it stands), both
// beside the outline colour button.

#include "effects/stylise/KPColorSliderSettings.h"

class KPOutlineSettings : public KPColorSliderSettings {
 public:
  static constexpr float kThicknessScale = 100;

  void updateSlider() override;
  void updateSettings() override;

 protected:
  KPOutlineSettings();
};
