#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/graphics/BitmapContext.h"

namespace graphicstest {

using plat::graphics::BitmapContext;
using plat::graphics::Rgba8;

// Premultiplied bytes of one pixel of a context.
inline Rgba8 pixel(const BitmapContext& context, int x, int y) {
  const uint8_t* p = context.data().data() + static_cast<size_t>(y) * context.bytesPerRow() + x * 4;
  if (context.kind() == plat::graphics::BitmapKind::PremultipliedFirstLittle) return {p[2], p[1], p[0], p[3]};
  return {p[0], p[1], p[2], p[3]};
}

inline std::unique_ptr<BitmapContext> makeContext(int width, int height,
                                                  plat::graphics::BitmapOptions options = {}) {
  return BitmapContext::create(width, height, options);
}

// Fraction of pixels in [x0, x1) x [y0, y1) whose alpha is at least half.
inline double coverage(const BitmapContext& context, int x0, int y0, int x1, int y1) {
  int covered = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) covered += pixel(context, x, y).a >= 128;
  return static_cast<double>(covered) / ((x1 - x0) * (y1 - y0));
}

inline bool near(Rgba8 a, Rgba8 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// The source tree's folder of that name (resources/fonts, ...).
std::filesystem::path sourcePath(const std::filesystem::path& relative);

// Writes the context as PNG when VORANDEL_GRAPHICS_PNG_DIR is set, for a
// person to look at; tests never depend on it.
void saveForInspection(const BitmapContext& context, const std::string& name);

}  // namespace graphicstest
