#pragma once

// Motion blur's panel: one section, "Image", choosing whether the subject
// ("Foreground") or its surroundings ("Background") are blurred.

#include "effects/blur/KPBlurSubjectSettings.h"

class KPMotionLinearSettings : public KPBlurSubjectSettings {
 public:
  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;

 protected:
  KPMotionLinearSettings() : KPBlurSubjectSettings("motionLinearIsForeground") {}
};
