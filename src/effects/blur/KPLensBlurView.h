#pragma once

// Lens blur's canvas view: the focus shape of KPFocusView over the lens
// blur's values; releasing it resets the store's lens blur group.

#include "effects/blur/KPFocusView.h"

class KPLensBlurView : public KPFocusView {
 public:
  static Keys lensKeys();

 protected:
  explicit KPLensBlurView(plat::Rect frame) : KPFocusView(frame, lensKeys()) {}
};
