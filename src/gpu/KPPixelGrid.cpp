#include "gpu/KPPixelGrid.h"

#include <algorithm>
#include <cmath>

#include "document/oZBlendInfo.h"

namespace {

// One axis: the image coordinate at pixel centre x is
// ((x + 0.5 - quadStart) / quadLength + offset) / scale, in texels times
// `texels`; it lands on texel centres when one texel spans one pixel and the
// two grids are a whole number of pixels apart. The tolerance is a thousandth
// of a texel over the whole quad, far below what filtering could show.
bool alignedAxis(double quadStart, double quadLength, double offset, double scale, double texels) {
  constexpr double kTolerance = 1e-3;
  if (quadLength <= 0 || scale <= 0 || texels <= 0) return false;
  if (std::abs(texels / (scale * quadLength) - 1) * std::max(texels, quadLength) > kTolerance) return false;
  const double shift = offset / scale * texels - quadStart;
  return std::abs(shift - std::round(shift)) < kTolerance;
}

}  // namespace

bool KPPixelGrid::placedOnPixels(const Quad& v, plat::Size target, plat::Point offset, plat::Size scale,
                                 plat::Size texture) {
  const bool upright = v[0] == v[4] && v[2] == v[6] && v[1] == v[3] && v[5] == v[7];
  if (!upright) return false;
  return alignedAxis((v[0] + 1) / 2 * target.width, (v[2] - v[0]) / 2 * target.width, offset.x, scale.width,
                     texture.width) &&
         alignedAxis((1 - v[5]) / 2 * target.height, (v[5] - v[1]) / 2 * target.height, offset.y,
                     scale.height, texture.height);
}

bool KPPixelGrid::entryOnPixels(const oZBlendInfo& b, const Quad& corners, plat::Size target,
                                plat::Size texture) {
  if (b.angle != 0) return false;
  return placedOnPixels(corners, target,
                        {b.offset.x - (1 - b.scale.width), b.offset.y - (1 - b.scale.height)}, b.scale,
                        texture);
}
