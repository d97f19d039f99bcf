/*
 * Gives the shared icon renderer a glitch filter, a parameter dictionary per preset and the row
 * count.
 */
#include "effects/stylise/KPGlitchIcons.h"

#include "effects/stylise/KPGlitchFilter.h"

std::shared_ptr<KPFilterProjector> KPGlitchIcons::makeFilter() const {
  return KPFilterProjector::create<KPGlitchFilter>();
}

// Colour Y is left out, so the filter's values() takes it from the store.
plat::Value::Dictionary KPGlitchIcons::paramsForMode(int preset) const {
  plat::Value::Dictionary params;
  params.set("glitchPixelDistort", plat::Value(0.5));
  params.set("glitchColorDistortX", plat::Value(0.5));
  params.set("glitchIndex", plat::Value(preset));
  return params;
}

int KPGlitchIcons::iconCount() const {
  return KPGlitchFilter::kPresetCount;
}
