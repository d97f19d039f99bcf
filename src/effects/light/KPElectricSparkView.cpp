/*
 * Passes the base view the store names to publish and the reset to use, leaving the seed and
 * colour out of the list.
 */
#include "effects/light/KPElectricSparkView.h"

#include "features/oZFeatureSettingsStore.h"

KPElectricSparkView::KPElectricSparkView(plat::Rect frame)
    : KPColorToolView(
          frame,
          {"electricSparkDistance", "electricSparkWidth", "electricSparkSpread", "electricSparkDistortion",
           "electricSparkDetails", "electricSparkSmoothen", "electricSparkFill"},
          false, &oZFeatureSettingsStore::resetElectricSpark) {}
