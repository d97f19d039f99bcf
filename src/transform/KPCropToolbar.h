#pragma once

// The crop tool's top bar: the home tool bar's title, cancel and accept,
// plus the switch between cropping the canvas (0) and the current layer
// (1), reported as the toolbar's custom command. Adjustment layers can only
// be cropped with the canvas, so the switch is hidden for them.

#include <memory>

#include "classic/pages/KPHomeToolToolbar.h"
#include "uikit/oZSegmentedControlDelegate.h"

class oZSegmentedControl;

class KPCropToolbar : public KPHomeToolToolbar, public oZSegmentedControlDelegate {
 public:
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;
  const std::shared_ptr<oZSegmentedControl>& segment() const { return mCropImageTypeSegment; }

 protected:
  KPCropToolbar() = default;
  void viewDidLoad() override;

 private:
  std::shared_ptr<oZSegmentedControl> mCropImageTypeSegment;
};
