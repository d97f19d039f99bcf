#pragma once

// The compositor's blend formulas on the CPU, in floats 0..1, for checking
// what the GPU passes draw. Colours are straight (not premultiplied).

#include <array>

namespace blendref {

using Rgb = std::array<float, 3>;
using Rgba = std::array<float, 4>;

// The compositor's colour helpers: YIQ, and hue (radians), saturation and
// intensity from it, greys nudged off the origin.
Rgb toYiq(const Rgb& c);
Rgb fromYiq(const Rgb& c);
Rgb toHsi(const Rgb& rgb);
Rgb fromHsi(const Rgb& hsi);
// Mode m's colour for top t over bottom d (modes 0..17), unclamped.
Rgb blendColor(int mode, const Rgb& t, const Rgb& d);
// The normal blend of a top pixel over a bottom pixel at alpha `alpha`:
// colour mix(D, mix(T, F(T, D), D.a), alpha), alpha max(D.a, alpha).
Rgba topBlend(int mode, const Rgba& top, const Rgba& bottom, float alpha);
// The merge blend used when flattening for saving.
Rgba mergeBlend(int mode, const Rgba& top, const Rgba& bottom, float alpha);
// What an 8-bit target stores.
std::array<int, 4> toBytes(const Rgba& color);
Rgba fromBytes(const std::array<unsigned char, 4>& bytes);

}  // namespace blendref
