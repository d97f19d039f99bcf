#pragma once

// Colour fill's view: dictionaries carry only "mustRender" and "paramID"
// (the filter reads colour and amount from the store); releasing it resets
// the Color Fill group.

#include "colortools/KPColorToolView.h"

class KPColorFillView : public KPColorToolView {
 protected:
  explicit KPColorFillView(plat::Rect frame);
};
