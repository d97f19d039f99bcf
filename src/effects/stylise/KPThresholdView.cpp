/*
 * Hands Threshold's one stored key and its group reset to KPColorToolView.
 */
#include "effects/stylise/KPThresholdView.h"

#include "features/oZFeatureSettingsStore.h"

KPThresholdView::KPThresholdView(plat::Rect frame)
    : KPColorToolView(frame, {"thresholdValue"}, false, &oZFeatureSettingsStore::resetThreshold) {}
