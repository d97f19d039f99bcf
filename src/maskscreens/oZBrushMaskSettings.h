#pragma once

// The mask brush's settings: size, smoothness and hard or feathered tip.
// While a slider moves both values are written (whichever moved) and the
// tip preview follows; the tool hears of it when the drag ends, and of a
// new tip kind at once.

#include <memory>

#include "maskscreens/oZMaskSettings.h"

class oZBrushSizePreview;

class oZBrushMaskSettings : public oZMaskSettings {
 public:
  ~oZBrushMaskSettings() override;

  std::shared_ptr<oZSlider> mSizeSlider() const { return mSizeSlider_.lock(); }
  std::shared_ptr<oZSlider> mSmoothnessSlider() const { return mSmoothnessSlider_.lock(); }
  std::shared_ptr<oZSegmentedControl> softBrushSegment() const { return softBrushSegment_.lock(); }
  std::shared_ptr<plat::ui::Label> mSizeLabel() const { return mSizeLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> mSmoothnessLabel() const { return mSmoothnessLabel_.lock(); }
  const std::unique_ptr<oZBrushSizePreview>& sizePreview() const { return preview_; }

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  oZBrushMaskSettings();
  void loadView() override;

 private:
  void writeSliders();

  std::weak_ptr<oZSlider> mSizeSlider_;
  std::weak_ptr<oZSlider> mSmoothnessSlider_;
  std::weak_ptr<oZSegmentedControl> softBrushSegment_;
  std::weak_ptr<plat::ui::Label> mSizeLabel_;
  std::weak_ptr<plat::ui::Label> mSmoothnessLabel_;
  std::unique_ptr<oZBrushSizePreview> preview_;
};
