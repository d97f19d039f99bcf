#pragma once

// The Effect brush's panel: 12 built-in presets of jittered multi-tip
// brushes and the user presets of the "Effect" library, the size (1 to 181
// points) with the colour and the brush designer; deleting a user preset
// asks in a centred alert. A first opening in a run gives preset 1 at 20
// points in pure red; the brush outline is off.

#include "brushsettings/KPBrushSettingsPanel.h"

class KPEffectBrushSettings : public KPBrushSettingsPanel {
 protected:
  KPEffectBrushSettings();
};
