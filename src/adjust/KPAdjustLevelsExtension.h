#pragma once

// The raised panel of the Level adjustment: the shared levels panel over the
// adjustment's own levels, with the histogram of the picture that enters the
// adjustment layer (the layers beneath it over black, made once when the
// panel loads). Every knob report writes all five values of the adjustment's
// current channel, whichever knob moved, and leaves the store's final-change
// flag off.

#include <memory>

#include "adjust/KPLevelsPanel.h"

class KPLayerStack;
class KPMetalImage;

class KPAdjustLevelsExtension : public KPLevelsPanel {
 public:
  static constexpr double kHeight = 222;
  static constexpr int kCompositeSide = 1024;

  // The layers below `current` composited over black at `longestSide`,
  // with `current` and every layer above it hidden for the call only.
  static std::shared_ptr<KPMetalImage> compositeBeneath(KPLayerStack& stack, int current, int longestSide);

  const std::shared_ptr<KPMetalImage>& flattenImage() const { return mFlattenImage; }

 protected:
  KPAdjustLevelsExtension();
  void viewDidLoad() override;

  std::optional<int> currentChannel() const override;
  ChannelLevels levelsOfChannel(int channel) const override;
  void setLevelsOfChannel(int channel, const ChannelLevels& levels) override;
  std::shared_ptr<KPMetalImage> histogramImage() const override { return mFlattenImage; }
  bool releaseIsFinalChange() const override { return false; }

 private:
  std::shared_ptr<KPMetalImage> mFlattenImage;
};
