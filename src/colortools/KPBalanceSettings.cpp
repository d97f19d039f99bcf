/*
 * Creates the raised balance panel, and on reset restores the store's values before telling the
 * host of a final change.
 */
#include "colortools/KPBalanceSettings.h"

#include "colortools/KPBalanceExtension.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

std::shared_ptr<KPToolExtendedSettings> KPBalanceSettings::createSettings() {
  return plat::ui::ViewController::make<KPBalanceExtension>();
}

void KPBalanceSettings::doReset() {
  oZAppData::getAppData()->featureSettings()->resetBalance();
  tellHost(true);
}
