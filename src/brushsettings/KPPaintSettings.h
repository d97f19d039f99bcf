#pragma once

// The Paint brush's panel: 22 built-in presets and the user presets of the
// "Normal" library, the size (1 to 101 points) with the colour and the
// brush designer, and the "Change size with zoom" option. A first opening
// in a run gives preset 1 at 10 points in black.

#include "brushsettings/KPBrushSettingsPanel.h"

class KPPaintSettings : public KPBrushSettingsPanel {
 protected:
  KPPaintSettings();
};
