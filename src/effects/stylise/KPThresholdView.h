#pragma once

// Threshold's view: dictionaries carry the store's "thresholdValue" and no
// "mustRender"; releasing it resets the Threshold group.

#include "colortools/KPColorToolView.h"

class KPThresholdView : public KPColorToolView {
 protected:
  explicit KPThresholdView(plat::Rect frame);
};
