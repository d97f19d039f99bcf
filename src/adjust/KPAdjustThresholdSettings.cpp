/*
 * Gives the base panel one slider, tied by an accessor to the adjustment's threshold.
 */
#include "adjust/KPAdjustThresholdSettings.h"

#include "adjust/KPLayerAdjustThreshold.h"

KPAdjustThresholdSettings::KPAdjustThresholdSettings()
    : KPAdjustSliderSettings(
          {{"Threshold", propertyOf<KPLayerAdjustThreshold, &KPLayerAdjustThreshold::threshold>()}}) {}
