#pragma once

// The radial shadow's panel: "Gradient" (the ramp), "Length" and "Fill"
// (sliders shown 0 to 100) and "Type" ("Inward" / "Outward"; a choice is a
// final change and renders at once).

#include "effects/light/KPShadowEffectSettings.h"
#include "uikit/oZSegmentedControlDelegate.h"

class oZSegmentedControl;

class KPRadialShadowSettings : public KPShadowEffectSettings, public oZSegmentedControlDelegate {
 public:
  enum Category : int64_t { kGradient = 0, kLength = 1, kFill = 2, kType = 3 };

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

  const std::shared_ptr<oZSegmentedControl>& typeSegment() const { return typeSegment_; }

 protected:
  KPRadialShadowSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  std::shared_ptr<KPGradient> storeGradient() const override;
  void setStoreGradient(std::shared_ptr<KPGradient> gradient) override;
  void updateOtherSettings() override;

 private:
  std::shared_ptr<oZSegmentedControl> typeSegment_;
};
