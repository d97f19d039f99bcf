/*
 * Sets up the base view with the Color Fill group's reset function.
 */
#include "effects/stylise/KPColorFillView.h"

#include "features/oZFeatureSettingsStore.h"

KPColorFillView::KPColorFillView(plat::Rect frame)
    : KPColorToolView(frame, {}, true, &oZFeatureSettingsStore::resetColorFill) {}
