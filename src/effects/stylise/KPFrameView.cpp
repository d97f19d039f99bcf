/*
 * Hands the shared colour tool view Frame's four store keys and its group reset.
 */
#include "effects/stylise/KPFrameView.h"

#include "features/oZFeatureSettingsStore.h"

KPFrameView::KPFrameView(plat::Rect frame)
    : KPColorToolView(frame, {"frameColor1", "frameColor2", "frameColor1Width", "frameColor2Width"}, false,
                      &oZFeatureSettingsStore::resetFrame) {}
