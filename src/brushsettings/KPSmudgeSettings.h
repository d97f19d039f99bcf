#pragma once

// The Smudge brush's panel: 8 built-in presets, the size (1 to 201 points)
// and the brush designer. A first opening in a run gives preset 1 at 50
// points in black.

#include "brushsettings/KPBrushSettingsPanel.h"

class KPSmudgeSettings : public KPBrushSettingsPanel {
 protected:
  KPSmudgeSettings();
};
