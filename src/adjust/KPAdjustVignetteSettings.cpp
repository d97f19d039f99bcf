/*
 * Hands the base panel three sliders, each a caption paired with an accessor to one property of
 * the vignette adjustment.
 */
#include "adjust/KPAdjustVignetteSettings.h"

#include "adjust/KPLayerAdjustVignette.h"

KPAdjustVignetteSettings::KPAdjustVignetteSettings()
    : KPAdjustSliderSettings(
          {{"Size", propertyOf<KPLayerAdjustVignette, &KPLayerAdjustVignette::scale>()},
           {"Fade", propertyOf<KPLayerAdjustVignette, &KPLayerAdjustVignette::fadeRadius>()},
           {"Brightness", propertyOf<KPLayerAdjustVignette, &KPLayerAdjustVignette::brightness>()}}) {}
