#pragma once

// Colour range's view: dictionaries carry only "paramID"; the filter reads the store.

#include "colortools/KPColorToolView.h"

class KPColorRangeView : public KPColorToolView {
 protected:
  explicit KPColorRangeView(plat::Rect frame);
};
