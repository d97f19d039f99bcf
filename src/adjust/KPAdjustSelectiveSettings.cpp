/*
 * Supplies the panel's single localised category title and builds the raised panel of dial,
 * sliders and check button that belongs to it.
 */
#include "adjust/KPAdjustSelectiveSettings.h"

#include "adjust/KPAdjustSelectiveExtension.h"
#include "platform/foundation/Localization.h"

std::optional<std::vector<std::string>> KPAdjustSelectiveSettings::getSettingNames() {
  return std::vector<std::string>{L("Color Balance")};
}

std::shared_ptr<KPToolExtendedSettings> KPAdjustSelectiveSettings::createSettings() {
  return plat::ui::ViewController::make<KPAdjustSelectiveExtension>();
}
