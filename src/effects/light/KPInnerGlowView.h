#pragma once

#include "effects/light/KPContourGlowGroup.h"
#include "effects/light/KPContourGlowView.h"

// The inner glow's view, over the glow group.
class KPInnerGlowView : public KPContourGlowView {
 protected:
  explicit KPInnerGlowView(plat::Rect frame) : KPContourGlowView(frame, KPContourGlowGroup::innerGlow()) {}
};
