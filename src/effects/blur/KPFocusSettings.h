#pragma once

// Focus's panel: "Amount" (the slider, shown 0..100), "Image" (subject or
// surroundings) and "Shape" (band, double band, circle, inverted circle, as
// icons), each segment in the slider's place. A shape choice is a final
// change and renders at once.

#include "effects/blur/KPBlurSubjectSettings.h"

class KPFocusSettings : public KPBlurSubjectSettings {
 public:
  enum Category : int64_t { kAmount = 0, kImage = 1, kShape = 2 };

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;

  const std::shared_ptr<oZSegmentedControl>& shapeSegment() const { return shapeSegment_; }

 protected:
  KPFocusSettings() : KPBlurSubjectSettings("focusIsForeground") {}
  void loadView() override;

 private:
  std::shared_ptr<oZSegmentedControl> shapeSegment_;
};
