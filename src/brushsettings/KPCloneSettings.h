#pragma once

// The Clone brush's panel: 21 built-in presets (the Paint presets without
// the dotted one), the size (1 to 101 points), and the brush designer with
// the "Flip H" and "Flip V" options of the clone source. A first opening in
// a run gives preset 1 at 40 points and keeps the store's colour; releasing
// the panel also turns both flips off.

#include "brushsettings/KPBrushSettingsPanel.h"

class KPCloneSettings : public KPBrushSettingsPanel {
 protected:
  KPCloneSettings();
};
