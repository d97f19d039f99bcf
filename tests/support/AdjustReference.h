#pragma once

// The adjustment kinds' shader functions on the CPU, in floats, for checking
// what the compositing passes draw. A kind is given by its function name, its
// ten uniform values and the first row of its lookup image (RGBA bytes per
// column; empty for the uniform-only kinds). Entry j answers the value j / 255;
// a value reads its nearest entry.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/BlendReference.h"

namespace adjustref {

struct Adjustment {
  std::string function;
  std::array<float, 10> params{};
  std::vector<std::array<uint8_t, 4>> table;
};

// The function's colour for the composite `bottom` below (straight, 0..1);
// alpha is bottom's. `own` is the adjustment layer's own pixel (straight),
// which the kinds that draw a picture of their own read.
blendref::Rgba adjustPixel(const Adjustment& adjustment, const blendref::Rgba& bottom,
                           const blendref::Rgba& own = {});

// The hue dial's hue of a colour, a fraction of the circle (red 0, green 1/3,
// blue 2/3); greys are red.
float hueFraction(const blendref::Rgb& c);

}  // namespace adjustref
