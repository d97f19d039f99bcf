/*
 * Hands the store's grain strength to the pass under the key KPGrainFilter looks up first, ahead
 * of its own reading of the store.
 */
#include "effects/stylise/KPGrainView.h"

#include "core/oZAppData.h"
#include "effects/stylise/KPGrainFilter.h"
#include "features/oZFeatureSettingsStore.h"

KPGrainView::KPGrainView(plat::Rect frame)
    : KPColorToolView(frame, {}, false, &oZFeatureSettingsStore::resetGrain) {}

plat::Value::Dictionary KPGrainView::extraParams() const {
  plat::Value::Dictionary params;
  params.set(KPGrainFilter::kParamKey,
             plat::Value(double(oZAppData::getAppData()->featureSettings()->grainStrength())));
  return params;
}
