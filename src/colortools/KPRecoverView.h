#pragma once

// Recover's view: dictionaries carry the store's shadow, highlight and
// details values as "recoverShadowAmount", "recoverHighlightAmount" and
// "recoverDetailsAmount", and "mustRender".

#include "colortools/KPColorToolView.h"

class KPRecoverView : public KPColorToolView {
 protected:
  explicit KPRecoverView(plat::Rect frame);
  plat::Value::Dictionary extraParams() const override;
};
