#pragma once

// Swirl's canvas view: the circle view over the swirl parameters.

#include "effects/blur/KPCircleDistortView.h"
#include "features/oZFeatureSettingsStore.h"

class KPSwirlView : public KPCircleDistortView {
 protected:
  explicit KPSwirlView(plat::Rect frame)
      : KPCircleDistortView(frame, {"swirlCenterX", "swirlCenterY", "swirlRadius", "swirlAmount",
                                    &oZFeatureSettingsStore::resetSwirl}) {}
};
