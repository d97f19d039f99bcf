/*
 * Names the single category and makes the raised panel as a new KPAdjustBalanceExtension on each
 * call; no control is handled here.
 */
#include "adjust/KPAdjustBalanceSettings.h"

#include "adjust/KPAdjustBalanceExtension.h"
#include "platform/foundation/Localization.h"

std::optional<std::vector<std::string>> KPAdjustBalanceSettings::getSettingNames() {
  return std::vector<std::string>{L("Color Balance")};
}

std::shared_ptr<KPToolExtendedSettings> KPAdjustBalanceSettings::createSettings() {
  return plat::ui::ViewController::make<KPAdjustBalanceExtension>();
}
