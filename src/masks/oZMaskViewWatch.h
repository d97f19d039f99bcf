#pragma once

// What a brush last made its target and tip for: the zoom, the
// view-only-layer mode and the view's size. A brush remakes both when one of
// them has changed (the zoom only once zooming has stopped), one change per
// check, in that order.

#include "platform/graphics/Geometry.h"

class oZMaskViewWatch {
 public:
  explicit oZMaskViewWatch(bool viewOnly) : viewOnly_(viewOnly) {}

  // The first view: the zoom when none is known yet, and the view's size.
  void setUp(float zoom, plat::Size canvas) {
    if (zoom_ == 0) zoom_ = zoom;
    canvas_ = canvas;
  }
  // Whether the view differs from the one recorded; the new value is kept.
  bool changed(float zoom, bool zooming, bool viewOnly, plat::Size canvas);
  float zoom() const { return zoom_; }

 private:
  float zoom_ = 0;
  bool viewOnly_;
  plat::Size canvas_;
};
