/*
 * Pairs the bar with the curve panel and gives it the address of the curve adjustment's channel,
 * or null for other kinds.
 */
#include "adjust/KPAdjustCurveSettings.h"

#include "adjust/KPAdjustCurveExtension.h"
#include "adjust/KPLayerAdjustCurve.h"

std::shared_ptr<KPToolExtendedSettings> KPAdjustCurveSettings::createSettings() {
  return plat::ui::ViewController::make<KPAdjustCurveExtension>();
}

int64_t* KPAdjustCurveSettings::channelOf(KPLayerAdjust& adjust) const {
  auto* curve = dynamic_cast<KPLayerAdjustCurve*>(&adjust);
  return curve ? &curve->currentChannel : nullptr;
}
