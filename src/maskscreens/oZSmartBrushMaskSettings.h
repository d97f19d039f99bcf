#pragma once

// The smart brush's settings: size (shared with the mask brush), strength
// and whether the brush keeps to the first colour it touched. The tip
// preview shows only for the size slider, at a fixed softness; the tool
// hears of slider changes when the drag ends, of the colour mode never (it
// reads it at the next stroke).

#include <memory>

#include "maskscreens/oZMaskSettings.h"

class oZBrushSizePreview;

class oZSmartBrushMaskSettings : public oZMaskSettings {
 public:
  static constexpr float kPreviewSoftness = 0.3f;

  ~oZSmartBrushMaskSettings() override;

  std::shared_ptr<oZSlider> mSizeSlider() const { return mSizeSlider_.lock(); }
  std::shared_ptr<oZSlider> mThresholdSlider() const { return mThresholdSlider_.lock(); }
  std::shared_ptr<oZSegmentedControl> brushTypeSegment() const { return brushTypeSegment_.lock(); }
  std::shared_ptr<plat::ui::Label> mSizeLabel() const { return mSizeLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> mThresholdLabel() const { return mThresholdLabel_.lock(); }
  const std::unique_ptr<oZBrushSizePreview>& sizePreview() const { return preview_; }

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  oZSmartBrushMaskSettings();
  void loadView() override;

 private:
  std::weak_ptr<oZSlider> mSizeSlider_;
  std::weak_ptr<oZSlider> mThresholdSlider_;
  std::weak_ptr<oZSegmentedControl> brushTypeSegment_;
  std::weak_ptr<plat::ui::Label> mSizeLabel_;
  std::weak_ptr<plat::ui::Label> mThresholdLabel_;
  std::unique_ptr<oZBrushSizePreview> preview_;
};
