#pragma once

// The panel of the Gradient adjustment (kind 16): the stop editor alone,
// under one category, "Gradient". The end of a touch on the bar is a settled
// change. The handles that place the ramp are the editor's tool view.

#include "adjust/KPAdjustStopsSettings.h"
#include "core/oZAutorotateHandler.h"

class KPAdjustGradientLSettings : public KPAdjustStopsSettings, public oZAutorotateHandler {
 public:
  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override {}
  Stops stops() const override;
  // The layout does not depend on it; only kept.
  void changeOrientationTo(int64_t orientation) override { mCurrentOrientation = orientation; }

 protected:
  KPAdjustGradientLSettings() = default;
  void viewDidLoad() override;
  void tellTouchEnded() override;
};
