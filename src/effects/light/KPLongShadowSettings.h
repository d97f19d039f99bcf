#pragma once

// The long shadow's panel: "Gradient" (the ramp) and "Fill" (the opacity,
// shown 0 to 100).

#include "effects/light/KPShadowEffectSettings.h"

class KPLongShadowSettings : public KPShadowEffectSettings {
 public:
  enum Category : int64_t { kGradient = 0, kFill = 1 };

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;

 protected:
  KPLongShadowSettings() = default;
  std::shared_ptr<KPGradient> storeGradient() const override;
  void setStoreGradient(std::shared_ptr<KPGradient> gradient) override;
  void updateOtherSettings() override;
};
