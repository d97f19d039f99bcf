/*
 * Binds a single slider, labelled "Strength", to the grain adjustment's strength member.
 */
#include "adjust/KPAdjustGrainSettings.h"

#include "adjust/KPLayerAdjustGrain.h"

KPAdjustGrainSettings::KPAdjustGrainSettings()
    : KPAdjustSliderSettings(
          {{"Strength", propertyOf<KPLayerAdjustGrain, &KPLayerAdjustGrain::strength>()}}) {}
