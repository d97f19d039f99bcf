/*
 * Binds a single slider, labelled "Saturation", to the saturation adjustment's member of that
 * name.
 */
#include "adjust/KPAdjustSaturationSettings.h"

#include "adjust/KPLayerAdjustSaturation.h"

KPAdjustSaturationSettings::KPAdjustSaturationSettings()
    : KPAdjustSliderSettings(
          {{"Saturation", propertyOf<KPLayerAdjustSaturation, &KPLayerAdjustSaturation::saturation>()}}) {}
