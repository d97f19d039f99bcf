#pragma once

// The Camera Fill Home tool's canvas view: clear, stretching with the
// canvas, without behaviour of its own.

#include "classic/pages/KPHomeToolView.h"

class KPCameraFillView : public KPHomeToolView {
 protected:
  explicit KPCameraFillView(plat::Rect frame = {}) : KPHomeToolView(frame) {}
};
