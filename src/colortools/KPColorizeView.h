#pragma once

// Colorize's view: dictionaries carry only "mustRender" and "paramID"; the
// filter reads the colour and the amount from the store.

#include "colortools/KPColorToolView.h"

class KPColorizeView : public KPColorToolView {
 protected:
  explicit KPColorizeView(plat::Rect frame);
};
