#pragma once

// The bar of the Color Range adjustment (kind 17) over the raised
// KPAdjustSelectiveExtension, which holds every control. Its one category
// is titled "Color Balance", as Balance's is. A reset brings the range
// back to red, width 0.5, no change, intensity 0.2, not inverted.

#include "adjust/KPAdjustExtendedBar.h"

class KPAdjustSelectiveSettings : public KPAdjustExtendedBar {
 public:
  std::optional<std::vector<std::string>> getSettingNames() override;
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;

 protected:
  KPAdjustSelectiveSettings() = default;
};
