#pragma once

// Whether a placed image's texels lie on a target's pixels: one texel per
// pixel, the two grids a whole number of pixels apart, unturned. A filtered
// sample at any pixel centre then reads exactly the texel under it, so a pass
// may fetch that texel without the filtering.

#include <array>

#include "platform/graphics/Geometry.h"

struct oZBlendInfo;

class KPPixelGrid {
 public:
  // Clip-space corners in the order bottom-left, bottom-right, top-left,
  // top-right; the quad's texture coordinate runs from 0 to 1 over it.
  using Quad = std::array<float, 8>;

  // An image sampled at ((quad coordinate) + offset) / scale on each axis.
  static bool placedOnPixels(const Quad& corners, plat::Size target, plat::Point offset, plat::Size scale,
                             plat::Size texture);
  // An image placed by a blend info (offset b.offset - (1 - b.scale), scale
  // b.scale, turned by b.angle).
  static bool entryOnPixels(const oZBlendInfo& b, const Quad& corners, plat::Size target, plat::Size texture);
};
