#pragma once

// How many pixels of a drawing are not fully transparent.

#include "platform/graphics/Image.h"

namespace uikittest {

inline int paintedPixels(const plat::graphics::Image& image) {
  int painted = 0;
  for (int y = 0; y < image.pixelHeight(); ++y)
    for (int x = 0; x < image.pixelWidth(); ++x) painted += image.pixelAt(x, y).a != 0;
  return painted;
}

}  // namespace uikittest
