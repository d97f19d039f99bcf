#pragma once

// Draws the lens blur's aperture kernels ("bokeh1.png" ... "bokeh22.png":
// square, 99 pixels, the aperture black on white, so that a red byte of at
// most 128 marks it) and their strip icons ("bokehIcon1.png" ...: the
// aperture white on clear). Shapes: the disc, regular polygons of 3 to 8
// blades (some turned), stars, a ring, a heart, a crescent, a teardrop and
// a cross; several are asymmetric, so a kernel read upside down shows it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "LightTexturePainter.h"

namespace effectassets {

class BokehKernelPainter {
 public:
  static constexpr int kCount = 22;
  static constexpr int kKernelSide = 99;
  static constexpr int kIconSide = 64;

  // index counts from 0: "bokeh<index + 1>.png" and "bokehIcon<index + 1>.png".
  static LightAsset kernel(int index);
  static LightAsset icon(int index);
  static std::vector<LightAsset> all();
  // Whether the point (x, y), in units of the half side about the centre
  // (y downwards), lies inside shape `index`.
  static bool inside(int index, double x, double y);
};

}  // namespace effectassets
