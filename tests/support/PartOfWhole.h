#pragma once

// Whether a render of a part of a screen holds, pixel for pixel, what the
// render of the whole screen holds there: the count of pixels that differ
// (a test failure names the first).

#include <gtest/gtest.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace testsupport {

// `part` against `whole` from pixel (dx, dy) on.
inline int pixelsDifferingFromWhole(const plat::graphics::Image& part, const plat::graphics::Image& whole,
                                    int dx, int dy) {
  int differing = 0;
  for (int y = 0; y < part.pixelHeight(); ++y) {
    for (int x = 0; x < part.pixelWidth(); ++x) {
      if (part.pixelAt(x, y) == whole.pixelAt(x + dx, y + dy)) continue;
      if (differing++ == 0) ADD_FAILURE() << "first difference at " << x << ", " << y << " of the part";
    }
  }
  return differing;
}

}  // namespace testsupport
