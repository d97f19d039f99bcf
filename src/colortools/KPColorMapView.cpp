/*
 * Names the two store keys the view publishes and the method resetting them.
 */
#include "colortools/KPColorMapView.h"

#include "features/oZFeatureSettingsStore.h"

KPColorMapView::KPColorMapView(plat::Rect frame)
    : KPColorToolView(frame, {"colorMapAmount", "colorMapLevel"}, true,
                      &oZFeatureSettingsStore::resetColorMap) {}
