#pragma once

// Colour fill's panel: one section, "Opacity / Color", with the amount slider
// (0..100) and the fill colour's button.

#include "effects/stylise/KPColorSliderSettings.h"

class KPColorFillSettings : public KPColorSliderSettings {
 protected:
  KPColorFillSettings()
      : KPColorSliderSettings({{"Opacity / Color", "colorFillAmount"}}, {"colorFillColor"}) {}
};
