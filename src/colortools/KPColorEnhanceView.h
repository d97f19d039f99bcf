#pragma once

// Colour enhance's view: dictionaries carry the three channel values and
// "mustRender".

#include "colortools/KPColorToolView.h"

class KPColorEnhanceView : public KPColorToolView {
 protected:
  explicit KPColorEnhanceView(plat::Rect frame);
};
