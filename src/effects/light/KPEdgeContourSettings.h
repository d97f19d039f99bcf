#pragma once

#include "effects/light/KPContourGlowGroup.h"
#include "effects/light/KPContourGlowSettings.h"

// The mask contour's panel, over the contour group.
class KPEdgeContourSettings : public KPContourGlowSettings {
 protected:
  KPEdgeContourSettings() : KPContourGlowSettings(KPContourGlowGroup::edgeContour()) {}
};
