#pragma once

// The mask brush's settings: size, smoothness and hard or feathered tip.
// While a slider moves both values are written (whichever moved) and the
// tip preview follows; the tool hears of it when the drag ends, and of a
// new tip kind at once.

#include "maskscreens/oZBrushSlidersMaskSettings.h"

class oZBrushMaskSettings : public oZBrushSlidersMaskSettings {
 public:
  std::shared_ptr<oZSlider> mSmoothnessSlider() const { return secondSlider(); }
  std::shared_ptr<oZSegmentedControl> softBrushSegment() const { return segment(); }
  std::shared_ptr<plat::ui::Label> mSmoothnessLabel() const { return secondLabel(); }

  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  oZBrushMaskSettings();
  void loadView() override;
  bool previewFollows(const oZSlider&) const override { return true; }
  void writeSecond(float value) override;
};
