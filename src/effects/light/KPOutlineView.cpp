/*
 * Gives the base view an empty list and the store's outline reset.
 */
#include "effects/light/KPOutlineView.h"

#include "features/oZFeatureSettingsStore.h"

KPOutlineView::KPOutlineView(plat::Rect frame)
    : KPColorToolView(frame, {}, true, &oZFeatureSettingsStore::resetOutline) {}
