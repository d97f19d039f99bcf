#pragma once

// Posterize's view: dictionaries carry the store's "posterizeLevels" and no
// "mustRender"; releasing it resets the Posterize group.

#include "colortools/KPColorToolView.h"

class KPPosterizeView : public KPColorToolView {
 protected:
  explicit KPPosterizeView(plat::Rect frame);
};
