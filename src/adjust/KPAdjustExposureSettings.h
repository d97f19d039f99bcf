#pragma once

// The slider panel of Exposure (kind 2).

#include "adjust/KPAdjustSliderSettings.h"

class KPAdjustExposureSettings : public KPAdjustSliderSettings {
 protected:
  KPAdjustExposureSettings();
};
