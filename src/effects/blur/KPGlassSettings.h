#pragma once

// Glass's panel: "Density" and "Thickness" on the slider (0..100), "Glass
// Type" on a segment of "Type1", "Type2" and "Type3" in the slider's place;
// choosing a type is a final change.

#include <memory>

#include "effects/blur/KPDistortSliderSettings.h"
#include "uikit/oZSegmentedControlDelegate.h"

class oZSegmentedControl;

class KPGlassSettings : public KPDistortSliderSettings, public oZSegmentedControlDelegate {
 public:
  static constexpr int64_t kTypeCategory = 2;

  void updateSlider() override;
  void updateSettings() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

  const std::shared_ptr<oZSegmentedControl>& typeSegment() const { return typeSegment_; }

 protected:
  KPGlassSettings();
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<oZSegmentedControl> typeSegment_;
};
