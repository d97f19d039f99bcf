#pragma once

// The bar of the kinds edited one channel at a time (Curve and Level): the
// category "Channel" and a chooser of four dots, master white, red, green
// and blue, in place of the slider. Choosing a dot shows the raised panel
// if it is hidden, writes the channel into the adjustment and lets the
// raised panel show that channel. The channel lives in the adjustment; a
// reset puts the chooser on the adjustment's channel after the reset.

#include <cstdint>
#include <memory>
#include <vector>

#include "adjust/KPAdjustExtendedBar.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSegmentedControlDelegate.h"

class KPAdjustChannelBar : public KPAdjustExtendedBar, public oZSegmentedControlDelegate {
 public:
  std::optional<std::vector<std::string>> getSettingNames() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;
  void doReset() override;

  const std::shared_ptr<oZSegmentedControl>& channelSegment() const { return channelSegment_; }
  // The chooser's four dots: master white, red, green, blue.
  static std::vector<oZSegmentedControl::Item> dotImages();

 protected:
  KPAdjustChannelBar() = default;
  void viewDidLoad() override;
  // The adjustment's channel, or null when it is of another kind.
  virtual int64_t* channelOf(KPLayerAdjust& adjust) const = 0;

 private:
  std::shared_ptr<oZSegmentedControl> channelSegment_;
};
