/*
 * Reads the four glitch values afresh from the store on each call, so the dictionary names the
 * preset that the filter's shader choice needs.
 */
#include "effects/stylise/KPGlitchView.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

// No keys are passed; extraParams supplies the values instead.
KPGlitchView::KPGlitchView(plat::Rect frame)
    : KPColorToolView(frame, {}, false, &oZFeatureSettingsStore::resetGlitch) {}

plat::Value::Dictionary KPGlitchView::extraParams() const {
  const auto store = oZAppData::getAppData()->featureSettings();
  plat::Value::Dictionary params;
  params.set("glitchPixelDistort", plat::Value(double(store->glitchCoordDistotion())));
  params.set("glitchColorDistortX", plat::Value(double(store->kGlitchCoordDistortX())));
  params.set("glitchColorDistortY", plat::Value(double(store->kGlitchCoordDistortY())));
  params.set("glitchIndex", plat::Value(int(store->glitchIndex())));
  return params;
}
