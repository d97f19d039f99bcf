#pragma once

// The smart brush's settings: size (shared with the mask brush), strength
// and whether the brush keeps to the first colour it touched. The tip
// preview shows only for the size slider, at a fixed softness; the tool
// hears of slider changes when the drag ends, of the colour mode never (it
// reads it at the next stroke).

#include "maskscreens/oZBrushSlidersMaskSettings.h"

class oZSmartBrushMaskSettings : public oZBrushSlidersMaskSettings {
 public:
  static constexpr float kPreviewSoftness = 0.3f;

  std::shared_ptr<oZSlider> mThresholdSlider() const { return secondSlider(); }
  std::shared_ptr<oZSegmentedControl> brushTypeSegment() const { return segment(); }
  std::shared_ptr<plat::ui::Label> mThresholdLabel() const { return secondLabel(); }

  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  oZSmartBrushMaskSettings();
  void loadView() override;
  bool previewFollows(const oZSlider& slider) const override;
  void writeSecond(float value) override;
};
