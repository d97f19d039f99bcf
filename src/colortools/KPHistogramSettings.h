#pragma once

// Histogram's panel: one section, "Histogram", with the channel chooser
// (master, red, green, blue dots) in place of the slider. Choosing a channel
// shows the raised KPHistogramExtension if it is hidden and lets it show
// that channel; reset returns the levels and the channel to their defaults
// as a final change.

#include <memory>

#include "colortools/KPColorToolSliderSettings.h"
#include "uikit/oZSegmentedControlDelegate.h"

class KPHistogramSettings : public KPColorToolSliderSettings, public oZSegmentedControlDelegate {
 public:
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void doReset() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;
  const std::shared_ptr<oZSegmentedControl>& channelSegment() const { return channelSegment_; }

 protected:
  KPHistogramSettings() : KPColorToolSliderSettings(std::vector<Section>{{"Histogram", nullptr}}) {}
  void viewDidLoad() override;

 private:
  std::shared_ptr<oZSegmentedControl> channelSegment_;
};
