#pragma once

// Bump's canvas view: the circle view over the bump parameters.

#include "effects/blur/KPCircleDistortView.h"
#include "features/oZFeatureSettingsStore.h"

class KPBumpView : public KPCircleDistortView {
 protected:
  explicit KPBumpView(plat::Rect frame)
      : KPCircleDistortView(frame, {"bumpCenterX", "bumpCenterY", "bumpRadius", "bumpAmount",
                                    &oZFeatureSettingsStore::resetBump}) {}
};
