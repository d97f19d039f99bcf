#pragma once

// Colour map's view: dictionaries carry amount, level and "mustRender"; the ramp reaches the filter through
// the store.

#include "colortools/KPColorToolView.h"

class KPColorMapView : public KPColorToolView {
 protected:
  explicit KPColorMapView(plat::Rect frame);
};
