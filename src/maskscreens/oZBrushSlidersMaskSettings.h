#pragma once

// The base of the brush panels: the size row (shared by the brushes), a
// second slider's row and a row of two segments, with the tip preview up
// while a slider moves. Both sliders are written as either moves; the tool
// hears of it when the drag ends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "maskscreens/oZMaskSettings.h"

class oZBrushSizePreview;

class oZBrushSlidersMaskSettings : public oZMaskSettings {
 public:
  ~oZBrushSlidersMaskSettings() override;

  std::shared_ptr<oZSlider> mSizeSlider() const { return mSizeSlider_.lock(); }
  std::shared_ptr<plat::ui::Label> mSizeLabel() const { return mSizeLabel_.lock(); }
  const std::unique_ptr<oZBrushSizePreview>& sizePreview() const { return preview_; }

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;

 protected:
  // `softness` is the tip the preview shows.
  explicit oZBrushSlidersMaskSettings(std::function<float()> softness);
  void loadRows(const std::string& caption, float value, std::vector<oZSegmentedControl::Item> segments,
                uint32_t selected);

  std::shared_ptr<oZSlider> secondSlider() const { return secondSlider_.lock(); }
  std::shared_ptr<plat::ui::Label> secondLabel() const { return secondLabel_.lock(); }
  std::shared_ptr<oZSegmentedControl> segment() const { return segment_.lock(); }

  // Whether the preview shows while `slider` moves.
  virtual bool previewFollows(const oZSlider& slider) const = 0;
  // Stores the second slider's value.
  virtual void writeSecond(float value) = 0;

 private:
  std::weak_ptr<oZSlider> mSizeSlider_;
  std::weak_ptr<oZSlider> secondSlider_;
  std::weak_ptr<oZSegmentedControl> segment_;
  std::weak_ptr<plat::ui::Label> mSizeLabel_;
  std::weak_ptr<plat::ui::Label> secondLabel_;
  std::unique_ptr<oZBrushSizePreview> preview_;
};
