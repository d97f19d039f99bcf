#pragma once

// The slider panel of Brightness (kind 1).

#include "adjust/KPAdjustSliderSettings.h"

class KPAdjustBrightnessSettings : public KPAdjustSliderSettings {
 protected:
  KPAdjustBrightnessSettings();
};
