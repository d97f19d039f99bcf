#pragma once

// The slider panel of Vignette (kind 14).

#include "adjust/KPAdjustSliderSettings.h"

class KPAdjustVignetteSettings : public KPAdjustSliderSettings {
 protected:
  KPAdjustVignetteSettings();
};
