#pragma once

// Frame's view: dictionaries carry both colours and widths of the store and
// no "mustRender"; releasing it resets the Frame group.

#include "colortools/KPColorToolView.h"

class KPFrameView : public KPColorToolView {
 protected:
  explicit KPFrameView(plat::Rect frame);
};
