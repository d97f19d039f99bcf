#pragma once

// Zoom blur's panel: "Image" (subject or surroundings), "Type" ("Zoom" or
// "Spin", each a segment in the slider's place) and "Amount" (the slider,
// shown 0..100). A slider drag runs at preview quality until released.

#include "effects/blur/KPBlurSubjectSettings.h"

class KPMotionRadialSettings : public KPBlurSubjectSettings {
 public:
  enum Category : int64_t { kImage = 0, kType = 1, kAmount = 2 };

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  void willUpdateSettings() override;
  void didUpdateSettings() override;

  const std::shared_ptr<oZSegmentedControl>& shapeSegment() const { return shapeSegment_; }

 protected:
  KPMotionRadialSettings() : KPBlurSubjectSettings("motionRadialIsForeground") {}
  void loadView() override;

 private:
  std::shared_ptr<oZSegmentedControl> shapeSegment_;
};
