/*
 * Binds a single slider, labelled "Levels", to the posterize adjustment's levels member.
 */
#include "adjust/KPAdjustPosterizeSettings.h"

#include "adjust/KPLayerAdjustPosterize.h"

KPAdjustPosterizeSettings::KPAdjustPosterizeSettings()
    : KPAdjustSliderSettings(
          {{"Levels", propertyOf<KPLayerAdjustPosterize, &KPLayerAdjustPosterize::levels>()}}) {}
