/*
 * Gives the shared slider panel one entry, bound to the adjustment's exposure field.
 */
#include "adjust/KPAdjustExposureSettings.h"

#include "adjust/KPLayerAdjustExposure.h"

KPAdjustExposureSettings::KPAdjustExposureSettings()
    : KPAdjustSliderSettings(
          {{"Exposure", propertyOf<KPLayerAdjustExposure, &KPLayerAdjustExposure::exposure>()}}) {}
