#pragma once

// The slider panel of Saturation (kind 3).

#include "adjust/KPAdjustSliderSettings.h"

class KPAdjustSaturationSettings : public KPAdjustSliderSettings {
 protected:
  KPAdjustSaturationSettings();
};
