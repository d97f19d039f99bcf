/*
 * Gives the base view an empty key list and supplies the values through extraParams instead,
 * reading them from the store on each call.
 */
#include "effects/blur/KPPolarTransformView.h"

#include "colortools/KPColorToolFilter.h"
#include "features/oZFeatureSettingsStore.h"

KPPolarTransformView::KPPolarTransformView(plat::Rect frame)
    : KPColorToolView(frame, {}, false, &oZFeatureSettingsStore::resetPolar) {}

plat::Value::Dictionary KPPolarTransformView::extraParams() const {
  plat::Value::Dictionary params;
  for (const char* key : kKeys) params.set(key, plat::Value(double(KPColorToolFilter::storeValue(key))));
  return params;
}
