#pragma once

// Pictures for tests that hand images to the editors: one colour over the
// whole picture, or over its right half with the left half clear.

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace testsupport {

inline plat::graphics::Image halfClearPicture(int width, int height, plat::graphics::Rgba8 colour) {
  plat::graphics::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelAt(x, y, x < width / 2 ? plat::graphics::Rgba8{} : colour);
  return image;
}

inline plat::graphics::Image flatPicture(int width, int height, plat::graphics::Rgba8 colour) {
  return halfClearPicture(width * 2, height, colour).croppedToPixels(width, 0, width, height);
}

}  // namespace testsupport
