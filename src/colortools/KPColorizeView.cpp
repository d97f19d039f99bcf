/*
 * Passes no store keys, and has Colorize's values reset on release.
 */
#include "colortools/KPColorizeView.h"

#include "features/oZFeatureSettingsStore.h"

KPColorizeView::KPColorizeView(plat::Rect frame)
    : KPColorToolView(frame, {}, true, &oZFeatureSettingsStore::resetColorize) {}
