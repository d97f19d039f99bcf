/*
 * Sets up the shared tool view with Posterize's key and store reset.
 */
#include "effects/stylise/KPPosterizeView.h"

#include "features/oZFeatureSettingsStore.h"

KPPosterizeView::KPPosterizeView(plat::Rect frame)
    : KPColorToolView(frame, {"posterizeLevels"}, false, &oZFeatureSettingsStore::resetPosterize) {}
