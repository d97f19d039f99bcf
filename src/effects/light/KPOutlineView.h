#pragma once

// The mask outline's view: its dictionaries carry no values (the filter
// reads the store), only "mustRender" and "paramID", at most one per 1000/60
// ms while a change is passing; releasing it resets the Outline group.

#include "colortools/KPColorToolView.h"

class KPOutlineView : public KPColorToolView {
 protected:
  explicit KPOutlineView(plat::Rect frame);
};
