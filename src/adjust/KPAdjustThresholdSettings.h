#pragma once

// The slider panel of Threshold (kind 10).

#include "adjust/KPAdjustSliderSettings.h"

class KPAdjustThresholdSettings : public KPAdjustSliderSettings {
 protected:
  KPAdjustThresholdSettings();
};
