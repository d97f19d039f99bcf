#pragma once

#include "platform/graphics/Geometry.h"

// Told of every touch going down on a TouchView, at the point in the
// TouchView's own coordinates.
class TouchViewDelegate {
 public:
  virtual ~TouchViewDelegate() = default;
  virtual void touchBeganAt(plat::Point point) = 0;
};
