/*
 * Gives the base view the store's light-wrap reset as a member pointer.
 */
#include "effects/light/KPLightWrapView.h"

#include "features/oZFeatureSettingsStore.h"

KPLightWrapView::KPLightWrapView(plat::Rect frame)
    : KPColorToolView(frame, {}, true, &oZFeatureSettingsStore::resetLightWrap) {}
