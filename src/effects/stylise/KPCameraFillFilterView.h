#pragma once

// Camera Fill's view: its dictionaries carry only "paramID" (the filter reads
// no key; a push only makes the host run it); releasing it clears the
// store's camera-fill flags, so the next opening asks for access afresh.

#include "colortools/KPColorToolView.h"

class KPCameraFillFilterView : public KPColorToolView {
 protected:
  explicit KPCameraFillFilterView(plat::Rect frame);
};
