#pragma once

// The Retouch brush's panel: its strip holds the seven retouch tools
// (desaturate, saturate, darken, lighten, soften, blur, sharpen) instead of
// presets, beside the size (1 to 151 points), the softness and the chosen
// tool's own strength. The brush's dab is one fixed setting written at the
// first opening in a run (at 90 points in black); tool, softness and
// strengths return to their defaults whenever the panel is released.
//
// The tool captioned "Darken" keeps its strength in
// retouchBrushLightenStrength and "Lighten" in retouchBrushDarkenStrength;
// the retouch pass reads them under the same pairing.

#include <array>

#include "brushsettings/KPBrushSettingsPanel.h"

class KPRetouchSettings : public KPBrushSettingsPanel {
 public:
  static constexpr int kToolCount = 7;
  static const std::array<const char*, kToolCount>& toolNames();
  static const std::array<const char*, kToolCount>& toolIcons();

  // Writes the fixed dab.
  void applyPreset();
  void setStrengthForCurrentTool();
  void updateStrenghtSliderForCurrentTool();
  void didUpdateSettings() override;
  int64_t numberOfPresets() const override { return kToolCount; }

 protected:
  KPRetouchSettings();
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void applyFirstBrush() override;
  void configureCell(KPEditToolCell& cell, int64_t row) override;
  void didSelectPreset(int64_t row) override;
  float sliderValueFor(SliderRole role) override;
  void takeSliderValue(SliderRole role, float value) override;
};
