#pragma once

// Histogram's raised panel over the store's level block: the current
// layer's histogram for the chosen channel, the channel's gradient strip,
// the input levels on a three-knob slider, the output levels on a two-knob
// one and "Auto Level", which sets the red, green and blue black and white
// points from the layer's colour histogram (computed on the first press and
// reused after). A moving knob is a passing change, a released one or Auto
// Level a final one.

#include <array>
#include <memory>

#include "core/oZImage.h"
#include "features/KPToolExtendedSettings.h"
#include "uikit/oZTriSliderDelegate.h"

namespace plat::ui {
class Button;
class ImageView;
class Label;
}  // namespace plat::ui
class oZAutoLevelHistogram;
class oZHistogramView;
class oZTriSliderView;

class KPHistogramExtension : public KPToolExtendedSettings, public oZTriSliderDelegate {
 public:
  static constexpr double kHeight = 212;

  ~KPHistogramExtension() override;

  double getHeight() const override { return kHeight; }
  void syncSliders() override;
  void fillParams();
  void updateHistogramView();
  // The button's action.
  void autoLevel();

  void sliderMovingKnobAtPosition(oZTriSliderView& slider, int knob, float position) override;
  void sliderMovedKnobAtPosition(oZTriSliderView& slider, int knob, float position) override;

  const std::shared_ptr<oZHistogramView>& histogramView() const { return histogramView_; }
  const std::shared_ptr<oZTriSliderView>& trisliderView() const { return trisliderView_; }
  const std::shared_ptr<oZTriSliderView>& bisliderView() const { return bisliderView_; }
  const std::shared_ptr<plat::ui::ImageView>& inputImageView() const { return inputImageView_; }
  const std::shared_ptr<plat::ui::Button>& autoButton() const { return autoButton_; }
  const oZAutoLevelHistogram* autoLeveler() const { return autoLeveler_.get(); }
  // The strip shown, 0..3 as the channels, -1 before the first.
  int shownStrip() const { return shownStrip_; }

 protected:
  KPHistogramExtension();
  void loadView() override;
  void viewDidLoad() override;

 private:
  void report(bool final);

  std::array<oZImage, 4> strips_;
  std::unique_ptr<oZAutoLevelHistogram> autoLeveler_;
  std::shared_ptr<oZHistogramView> histogramView_;
  std::shared_ptr<oZTriSliderView> trisliderView_;
  std::shared_ptr<oZTriSliderView> bisliderView_;
  std::shared_ptr<plat::ui::ImageView> inputImageView_;
  std::shared_ptr<plat::ui::Button> autoButton_;
  std::shared_ptr<plat::ui::Label> inputLabel_;
  std::shared_ptr<plat::ui::Label> outputLabel_;
  int shownStrip_ = -1;
};
