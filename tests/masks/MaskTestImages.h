/*
 * Turns per-pixel functions into GPU images and reads such images back as plain bytes, which lets
 * tests compare GPU results with values computed on the CPU. Both readers first wait for committed
 * GPU work, then copy the whole texture, so reading many single pixels is costly.
 */
#pragma once

// Small GPU images for the mask tests, built and read on the CPU.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"

namespace masktest {

using Rgba = std::array<uint8_t, 4>;

inline std::shared_ptr<KPMetalImage> makeImage(int width, int height,
                                               const std::function<Rgba(int, int)>& pixel) {
  oZImage cpu(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba value = pixel(x, y);
      std::copy(value.begin(), value.end(), cpu.getPixelY(x, y));
    }
  }
  return KPMetalImage::createWithImage(cpu);
}

inline std::shared_ptr<KPMetalImage> makeAlpha(int width, int height,
                                               const std::function<uint8_t(int, int)>& alpha) {
  // The colour is the same everywhere; only the alpha varies.
  return makeImage(width, height, [&](int x, int y) { return Rgba{10, 20, 30, alpha(x, y)}; });
}

// Waits on an empty command buffer, committed after the work to be read. Work still in an
// uncommitted buffer is not covered.
inline void finishGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// The image's alpha bytes after all committed work, rows from the top.
inline std::vector<uint8_t> alphaOf(const std::shared_ptr<KPMetalImage>& image) {
  finishGpuWork();
  const auto rgba = image->texture()->readAll();
  std::vector<uint8_t> alpha(rgba.size() / 4);
  // Alpha is the fourth byte of a pixel: for pixel 2 it is byte 2 * 4 + 3 = 11.
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = rgba[i * 4 + 3];
  return alpha;
}

inline Rgba pixelAt(const std::shared_ptr<KPMetalImage>& image, int x, int y) {
  finishGpuWork();
  const auto rgba = image->texture()->readAll();
  // The point must lie inside the image. At a width of 64, (3, 2) starts at byte (2 * 64 + 3) * 4
  // = 524.
  const size_t offset = (size_t(y) * size_t(image->size().width) + size_t(x)) * 4;
  return {rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]};
}

inline int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Bytes differ by at most 255, so 256 exceeds every tolerance a byte comparison can use.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

}  // namespace masktest
