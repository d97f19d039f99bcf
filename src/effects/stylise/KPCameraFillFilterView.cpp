/*
 * Builds on the shared tool view, giving it the store's camera-fill reset.
 */
#include "effects/stylise/KPCameraFillFilterView.h"

#include "features/oZFeatureSettingsStore.h"

KPCameraFillFilterView::KPCameraFillFilterView(plat::Rect frame)
    : KPColorToolView(frame, {}, false, &oZFeatureSettingsStore::resetCameraFill) {}
