#pragma once

// Pinch's canvas view: the circle view over the pinch parameters.

#include "effects/blur/KPCircleDistortView.h"
#include "features/oZFeatureSettingsStore.h"

class KPPinchView : public KPCircleDistortView {
 protected:
  explicit KPPinchView(plat::Rect frame)
      : KPCircleDistortView(frame, {"pinchCenterX", "pinchCenterY", "pinchRadius", "pinchAmount",
                                    &oZFeatureSettingsStore::resetPinch}) {}
};
