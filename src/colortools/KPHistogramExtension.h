#pragma once

// Histogram's raised panel: the shared levels panel over the store's level
// block, with the current layer's histogram and "Auto Level", which sets the
// red, green and blue black and white points from the layer's colour
// histogram (computed on the first press and reused after). A released knob
// or Auto Level is a final change.

#include <memory>

#include "adjust/KPLevelsPanel.h"

namespace plat::ui {
class Button;
}  // namespace plat::ui
class oZAutoLevelHistogram;

class KPHistogramExtension : public KPLevelsPanel {
 public:
  static constexpr double kHeight = 212;

  ~KPHistogramExtension() override;

  // The button's action.
  void autoLevel();

  const std::shared_ptr<plat::ui::Button>& autoButton() const { return autoButton_; }
  const oZAutoLevelHistogram* autoLeveler() const { return autoLeveler_.get(); }

 protected:
  KPHistogramExtension();
  void loadView() override;
  void viewDidLoad() override;

  std::optional<int> currentChannel() const override;
  ChannelLevels levelsOfChannel(int channel) const override;
  void setLevelsOfChannel(int channel, const ChannelLevels& levels) override;
  std::shared_ptr<KPMetalImage> histogramImage() const override;
  // A release left passing could be dropped by the host's throttle, and the
  // apply would keep the last drag step's levels.
  bool releaseIsFinalChange() const override { return true; }

 private:
  std::unique_ptr<oZAutoLevelHistogram> autoLeveler_;
  std::shared_ptr<plat::ui::Button> autoButton_;
};
