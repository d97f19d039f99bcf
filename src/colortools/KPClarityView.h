#pragma once

// Clarity's view: dictionaries carry amount, radius and vibrance, no
// "mustRender"; while a change is passing the radius is left out, so the
// filter reads the store's.

#include "colortools/KPColorToolView.h"

class KPClarityView : public KPColorToolView {
 public:
  void publishParams() override;

 protected:
  explicit KPClarityView(plat::Rect frame);
};
