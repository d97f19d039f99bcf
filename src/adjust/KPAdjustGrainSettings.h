#pragma once

// The slider panel of Grain (kind 13); its density has no slider and keeps the kind's value.

#include "adjust/KPAdjustSliderSettings.h"

class KPAdjustGrainSettings : public KPAdjustSliderSettings {
 protected:
  KPAdjustGrainSettings();
};
