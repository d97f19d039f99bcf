#pragma once

#include "platform/graphics/Geometry.h"

// What the crop view asks of the screen that holds the photo under it.
class oZCropHelperViewDelegate {
 public:
  virtual ~oZCropHelperViewDelegate() = default;
  // Multiplies the photo's zoom.
  virtual void scaleImage(float factor) = 0;
  // Moves the photo by the finger movement, in fractions of the crop view's size.
  virtual void moveImage(plat::Size movement) = 0;
  // Back to the whole photo at zoom 1.
  virtual void resetZoom() = 0;
  virtual void cropViewTouched() {}
};
