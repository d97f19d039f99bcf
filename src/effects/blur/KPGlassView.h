#pragma once

// Glass's view: no touches and no drawing; it publishes the store's
// density, thickness and type when the panel changes them, and resets the
// store's Glass group when released.

#include "colortools/KPColorToolView.h"
#include "features/oZFeatureSettingsStore.h"

class KPGlassView : public KPColorToolView {
 protected:
  explicit KPGlassView(plat::Rect frame)
      : KPColorToolView(frame, {"glassFrequency", "glassAmplitude", "glassType"}, true,
                        &oZFeatureSettingsStore::resetGlass) {}
};
