#pragma once

// The settings of the magic wand and the colour range tool (they share
// them): the colour threshold, sent to the tool when the drag ends, and the
// mask edge, which the tool reads at its next fill.

#include <memory>

#include "maskscreens/oZMaskSettings.h"

class oZMagicWandMaskSettings : public oZMaskSettings {
 public:
  std::shared_ptr<oZSlider> mSliderThreshold() const { return mSliderThreshold_.lock(); }
  std::shared_ptr<oZSegmentedControl> mEdgeTypeSegment() const { return mEdgeTypeSegment_.lock(); }
  std::shared_ptr<plat::ui::Label> mThresholdLabel() const { return mThresholdLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> mMaksEdgeTypeLabel() const { return mMaksEdgeTypeLabel_.lock(); }

  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  oZMagicWandMaskSettings() = default;
  void loadView() override;

 private:
  void paramsChanging();

  std::weak_ptr<oZSlider> mSliderThreshold_;
  std::weak_ptr<oZSegmentedControl> mEdgeTypeSegment_;
  std::weak_ptr<plat::ui::Label> mThresholdLabel_;
  std::weak_ptr<plat::ui::Label> mMaksEdgeTypeLabel_;
};
