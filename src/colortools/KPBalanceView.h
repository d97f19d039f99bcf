#pragma once

// Balance's view: dictionaries carry the nine shifts and "mustRender".

#include "colortools/KPColorToolView.h"

class KPBalanceView : public KPColorToolView {
 protected:
  explicit KPBalanceView(plat::Rect frame);
};
