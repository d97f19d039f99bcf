/*
 * Carries the panel's values to and from the store's selective colour group. It reads them through
 * KPColorRangeFilter::storeValues, the same call the filter's lookup is built from, so panel and
 * render work from the same numbers.
 */
#include "colortools/KPColorRangeExtension.h"

#include "colortools/KPColorRangeFilter.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

std::optional<KPAdjustSelectiveExtension::Values> KPColorRangeExtension::values() const {
  const auto v = KPColorRangeFilter::storeValues();
  return Values{v.angle, v.range, v.hue, v.saturation, v.intensity, v.invert};
}

void KPColorRangeExtension::setValues(const Values& values) {
  const auto store = oZAppData::getAppData()->featureSettings();
  store->setSelectiveColorAngle(values.angle);
  store->setSelectiveColorRange(values.range);
  store->setSelectiveColorHue(values.hue);
  store->setSelectiveColorSaturation(values.saturation);
  store->setSelectiveColorIntensity(values.intensity);
  store->setSelectiveColorInvert(values.invert);
}

// A final change left passing could be dropped by the host's throttle.
void KPColorRangeExtension::tellHost(bool final) {
  // Set before the base class tells the host, so the flag is already up when the change arrives.
  if (final) oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  KPAdjustSelectiveExtension::tellHost(final);
}
