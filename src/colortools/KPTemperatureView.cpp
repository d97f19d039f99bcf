/*
 * Gives the base view two parameter names, a false render flag and its reset.
 */
#include "colortools/KPTemperatureView.h"

#include "features/oZFeatureSettingsStore.h"

KPTemperatureView::KPTemperatureView(plat::Rect frame)
    : KPColorToolView(frame, {"temperatureTemperature", "temperatureTint"}, false,
                      &oZFeatureSettingsStore::resetTemperature) {}
