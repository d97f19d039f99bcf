#pragma once

// Balance's panel: one section, "Color Balance", whose own slider is tied to
// nothing; the values are set in the raised KPBalanceExtension. Reset
// returns the group to its defaults as a final change.

#include "colortools/KPColorToolSliderSettings.h"

class KPBalanceSettings : public KPColorToolSliderSettings {
 public:
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void doReset() override;

 protected:
  KPBalanceSettings() : KPColorToolSliderSettings(std::vector<Section>{{"Color Balance", nullptr}}) {}
};
