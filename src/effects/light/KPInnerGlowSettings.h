#pragma once

#include "effects/light/KPContourGlowGroup.h"
#include "effects/light/KPContourGlowSettings.h"

// The inner glow's panel, over the glow group.
class KPInnerGlowSettings : public KPContourGlowSettings {
 protected:
  KPInnerGlowSettings() : KPContourGlowSettings(KPContourGlowGroup::innerGlow()) {}
};
