#pragma once

// Grain's view: dictionaries carry the store's strength under
// "graintStrength" and no "mustRender"; releasing it resets the Grain group.

#include "colortools/KPColorToolView.h"

class KPGrainView : public KPColorToolView {
 protected:
  explicit KPGrainView(plat::Rect frame);
  plat::Value::Dictionary extraParams() const override;
};
