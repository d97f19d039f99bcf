#pragma once

// The bar of the Balance adjustment (kind 6): the one category "Color
// Balance" over the raised KPAdjustBalanceExtension, which holds every
// control. A reset brings every tone back to neutral and the chooser to
// "Shadows".

#include "adjust/KPAdjustExtendedBar.h"

class KPAdjustBalanceSettings : public KPAdjustExtendedBar {
 public:
  std::optional<std::vector<std::string>> getSettingNames() override;
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;

 protected:
  KPAdjustBalanceSettings() = default;
};
