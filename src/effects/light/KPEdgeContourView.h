#pragma once

#include "effects/light/KPContourGlowGroup.h"
#include "effects/light/KPContourGlowView.h"

// The mask contour's view, over the contour group.
class KPEdgeContourView : public KPContourGlowView {
 protected:
  explicit KPEdgeContourView(plat::Rect frame)
      : KPContourGlowView(frame, KPContourGlowGroup::edgeContour()) {}
};
