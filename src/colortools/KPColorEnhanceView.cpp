/*
 * Names the three store keys the view publishes and the store method that resets them.
 */
#include "colortools/KPColorEnhanceView.h"

#include "features/oZFeatureSettingsStore.h"

KPColorEnhanceView::KPColorEnhanceView(plat::Rect frame)
    : KPColorToolView(frame, {"colorEnhanceRed", "colorEnhanceGreen", "colorEnhanceBlue"}, true,
                      &oZFeatureSettingsStore::resetColorEnhance) {}
