#pragma once

// Temperature's view: dictionaries carry the temperature and the tint, and
// no "mustRender".

#include "colortools/KPColorToolView.h"

class KPTemperatureView : public KPColorToolView {
 protected:
  explicit KPTemperatureView(plat::Rect frame);
};
