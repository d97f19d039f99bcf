#pragma once

// Base of the raised panels of Balance and Mixer: a chooser of three
// titles over three sliders "Red", "Green", "Blue" on colour ramps
// (cyan to red, magenta to green, yellow to blue). What the chooser picks
// and which three values the sliders show is the subclass's. While a slider
// is dragged everything else of the panel fades out; every move writes the
// panel into the adjustment (finalChange NO, changing), the release
// restores the faded views (finalChange YES, changed). A cancelled drag is
// not answered.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "features/KPToolExtendedSettings.h"
#include "uikit/oZSegmentedControlDelegate.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Label;
}

class KPAdjustColorSliderExtension : public KPToolExtendedSettings,
                                     public oZSliderDelegate,
                                     public oZSegmentedControlDelegate {
 public:
  static constexpr double kHeight = 194;

  double getHeight() const override { return kHeight; }
  virtual void updateParams() = 0;
  void updateSliderImages();

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;

  // Red, green, blue.
  const std::shared_ptr<oZSlider>& slider(size_t k) const { return sliders_[k]; }
  const oZImage& sliderImage(size_t k) const { return sliderImages_[k]; }
  const std::shared_ptr<oZSegmentedControl>& segment() const { return segment_; }

 protected:
  // The chooser's titles and the sliders' label scale (label = scale x
  // (value - 0.5)).
  KPAdjustColorSliderExtension(std::vector<std::string> titles, float labelScale)
      : titles_(std::move(titles)), labelScale_(labelScale) {}
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::vector<std::string> titles_;
  float labelScale_;
  std::array<std::shared_ptr<oZSlider>, 3> sliders_;
  std::array<std::shared_ptr<plat::ui::Label>, 3> labels_;
  std::array<oZImage, 3> sliderImages_;
  std::shared_ptr<oZSegmentedControl> segment_;
};
