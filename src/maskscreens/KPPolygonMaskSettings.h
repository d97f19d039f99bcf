#pragma once

// The polygon's settings: the lasso's panel with the polygon's own magnet
// switch and without the hidden autocomplete switch. Feather and mask side
// are shared with the lasso.

#include "maskscreens/oZLassoMaskSettings.h"

class KPPolygonMaskSettings : public oZLassoMaskSettings {
 protected:
  KPPolygonMaskSettings() = default;

  bool magnetEnabled() const override;
  void setMagnetEnabled(bool enabled) override;
  bool hasAutoCompleteSwitch() const override { return false; }
};
