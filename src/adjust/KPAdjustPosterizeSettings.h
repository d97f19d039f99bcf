#pragma once

// The slider panel of Posterize (kind 9).

#include "adjust/KPAdjustSliderSettings.h"

class KPAdjustPosterizeSettings : public KPAdjustSliderSettings {
 protected:
  KPAdjustPosterizeSettings();
};
