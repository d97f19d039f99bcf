/*
 * Gives the channel bar its raised levels panel and a pointer through which it reaches the
 * adjustment's stored channel, null for other kinds.
 */
#include "adjust/KPAdjustLevelsSettings.h"

#include "adjust/KPAdjustLevelsExtension.h"
#include "adjust/KPLayerAdjustLevels.h"

std::shared_ptr<KPToolExtendedSettings> KPAdjustLevelsSettings::createSettings() {
  return plat::ui::ViewController::make<KPAdjustLevelsExtension>();
}

int64_t* KPAdjustLevelsSettings::channelOf(KPLayerAdjust& adjust) const {
  auto* levels = dynamic_cast<KPLayerAdjustLevels*>(&adjust);
  return levels ? &levels->currentChannel : nullptr;
}
