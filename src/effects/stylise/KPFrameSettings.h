#pragma once

// Frame's panel: "Inner" (width 1 and colour 1) and "Outer" (width 2 and
// colour 2), each a width slider (0..100) and a colour button.

#include "effects/stylise/KPColorSliderSettings.h"

class KPFrameSettings : public KPColorSliderSettings {
 protected:
  KPFrameSettings()
      : KPColorSliderSettings({{"Inner", "frameColor1Width"}, {"Outer", "frameColor2Width"}},
                              {"frameColor1", "frameColor2"}) {}
};
