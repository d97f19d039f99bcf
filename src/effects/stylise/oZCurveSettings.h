#pragma once

// The Curve panel: four curve editors over one another (value, red, green,
// blue), all visible, the selected one opaque and taking touches, chosen on
// a vertical channel selector. The record's curves are in levels (0..255);
// the editors work in their own square, so every coordinate is scaled by the
// ratio of the two ranges in both directions.

#include <array>
#include <memory>

#include "adjust/oZCurve.h"
#include "adjust/oZCurveControlViewDelegate.h"
#include "core/oZColorFunctions.h"
#include "effects/stylise/oZFilterSettings.h"

namespace plat::ui {
class SegmentedControl;
}
class oZCurveControlView;

class oZCurveSettings : public oZFilterSettings, public oZCurveControlViewDelegate {
 public:
  static constexpr int kChannels = 4;

  plat::Size getSize() const override { return {320, 261}; }
  void updateSliders() override;
  void channelTypeChanged(int segment);
  // The selected editor's curve into the panel's, then all four into the
  // record.
  void fillParams();

  void curveControlViewStart(oZCurveControlView& view) override;
  void curveControlViewMove(oZCurveControlView& view) override;
  void curveControlViewEnd(oZCurveControlView& view) override;
  void curveControlViewCancel(oZCurveControlView& view) override;

  const std::shared_ptr<oZCurveControlView>& curveView(int channel) const {
    return curveViews_.at(size_t(channel));
  }
  const std::shared_ptr<plat::ui::SegmentedControl>& curveTypeSegments() const { return curveTypeSegments_; }
  int currentCurveType() const { return currentCurveType_; }

 protected:
  oZCurveSettings() = default;
  void viewDidLoad() override;

 private:
  void setupCurveView();
  void setupSegmentationView();
  // Curve units per level.
  double editorScale() const;

  std::array<std::shared_ptr<oZCurveControlView>, kChannels> curveViews_;
  std::array<oZCurve, kChannels> curves_;
  std::array<oZRGBAColor, kChannels> colors_{};
  int currentCurveType_ = 0;
  std::shared_ptr<plat::ui::SegmentedControl> curveTypeSegments_;
  std::shared_ptr<plat::ui::View> containerView_;
  std::shared_ptr<plat::ui::View> segmentationContainerView_;
};
