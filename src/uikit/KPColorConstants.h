#pragma once

// The palette's preset colours: seven greys from black to white, then twelve
// families of nine shades from darkest to lightest (greens, yellow-greens,
// yellows, ambers, oranges, red-oranges, reds, pinks, purples, violets,
// blues, cyans). Each entry is red, green, blue in 0..255. Never changes.

#include <array>
#include <cstddef>

class KPColorConstants {
 public:
  static constexpr size_t kPresetCount = 115;
  using Preset = std::array<int, 3>;

  KPColorConstants() = delete;

  static const std::array<Preset, kPresetCount>& presetColors();
};
