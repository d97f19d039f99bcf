#pragma once

// Small pictures for the image tests: four flat quadrants (red, green, blue,
// white) that survive lossy coding well enough to be told apart, so that
// turning and mirroring show.

#include "platform/graphics/Image.h"

#include <cstdlib>

namespace imagetest {

using plat::graphics::Image;
using plat::graphics::Rgba8;

inline constexpr Rgba8 kRed{220, 20, 20, 255};
inline constexpr Rgba8 kGreen{20, 200, 40, 255};
inline constexpr Rgba8 kBlue{30, 40, 210, 255};
inline constexpr Rgba8 kWhite{240, 240, 240, 255};

// Quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
inline Image quadrants(int width, int height, uint8_t alpha = 255) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      Rgba8 colour = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
      colour.a = alpha;
      image.setPixelAt(x, y, colour);
    }
  }
  return image;
}

// A picture whose every pixel differs from its neighbours, for exact codecs.
inline Image noise(int width, int height) {
  Image image(width, height);
  unsigned state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      image.setPixelAt(x, y,
                       Rgba8{static_cast<uint8_t>(state >> 24), static_cast<uint8_t>(state >> 16),
                             static_cast<uint8_t>(state >> 8), static_cast<uint8_t>(x * 7 + y)});
    }
  }
  return image;
}

inline bool near(Rgba8 a, Rgba8 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// The colour at the centre of a quadrant (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
inline Rgba8 quadrantCentre(const Image& image, int quadrant) {
  const int x = (quadrant % 2 == 0 ? 1 : 3) * image.pixelWidth() / 4;
  const int y = (quadrant < 2 ? 1 : 3) * image.pixelHeight() / 4;
  return image.pixelAt(x, y);
}

}  // namespace imagetest
