/*
 * Pairs two slider titles with accessors to the brightness and contrast members and leaves the
 * rest to the base panel.
 */
#include "adjust/KPAdjustBrightnessSettings.h"

#include "adjust/KPLayerAdjustBrightness.h"

KPAdjustBrightnessSettings::KPAdjustBrightnessSettings()
    : KPAdjustSliderSettings(
          {{"Brightness", propertyOf<KPLayerAdjustBrightness, &KPLayerAdjustBrightness::brightness>()},
           {"Contrast", propertyOf<KPLayerAdjustBrightness, &KPLayerAdjustBrightness::contrast>()}}) {}
