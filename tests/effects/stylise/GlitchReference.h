#pragma once

// The glitch presets' three laws on the CPU, written out plainly beside
// src/shaders/stylise.glsl: whole-texel reads of the layer, its blur and
// the overlay, 0 outside the layer, the shift texture's row by height.

#include <array>
#include <cstdint>
#include <vector>

#include "effects/stylise/KPGlitchFilter.h"

namespace glitchref {

using Bytes = std::array<uint8_t, 4>;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Bytes> pixels;  // row by row
};

struct Images {
  Picture input;
  Picture blurred;
  Picture shift;    // 1 x 1024
  Picture overlay;  // VSH only
};

enum class Law { Recolour, Shake, VSH };
Law lawOf(int index);

// The pass's pixel at (x, y), before the eraser selection.
Bytes pixel(Law law, const GlitchFSBuffer& block, const Images& images, int x, int y);

}  // namespace glitchref
