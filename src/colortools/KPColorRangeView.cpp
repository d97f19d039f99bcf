/*
 * Hands the base view the reset for the selective colour group.
 */
#include "colortools/KPColorRangeView.h"

#include "features/oZFeatureSettingsStore.h"

KPColorRangeView::KPColorRangeView(plat::Rect frame)
    : KPColorToolView(frame, {}, false, &oZFeatureSettingsStore::resetSelectiveColor) {}
