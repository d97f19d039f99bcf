/*
 * Combines layers by bitwise or on OpenCV's worker threads, split so that no two threads write the
 * same bytes. Full-size layers are walked in blocks, placed ones row by row. Both ways gather in a
 * private buffer first and copy it to the result once.
 */
#include "MemoryBound.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cstring>

namespace benchbound {

namespace {

// A block stays in the first-level cache while every layer's block is or-ed
// into it.
constexpr size_t kBlockBytes = 16 * 1024;

// Needs at least one layer and a `length` of at most kBlockBytes.
void combineBlock(const std::vector<const uint8_t*>& layers, uint8_t* result, size_t begin, size_t length) {
  alignas(64) std::array<uint8_t, kBlockBytes> block;
  std::memcpy(block.data(), layers[0] + begin, length);
  for (size_t layer = 1; layer < layers.size(); ++layer) {
    const uint8_t* incoming = layers[layer] + begin;
    for (size_t i = 0; i < length; ++i) block[i] |= incoming[i];
  }
  std::memcpy(result + begin, block.data(), length);
}

}  // namespace

void readEveryLayerOnce(const std::vector<const uint8_t*>& layers, uint8_t* result, size_t bytes) {
  if (layers.empty()) return;
  // Rounded up so the tail gets a block: 40000 bytes make 3, the last 7232 long.
  const int blocks = int((bytes + kBlockBytes - 1) / kBlockBytes);
  cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range& range) {
    for (int b = range.start; b < range.end; ++b) {
      const size_t begin = size_t(b) * kBlockBytes;
      combineBlock(layers, result, begin, std::min(kBlockBytes, bytes - begin));
    }
  });
}

void readCoveredOnce(const std::vector<Placed>& layers, uint8_t* result, int width, int height) {
  const size_t rowBytes = size_t(width) * 4;
  cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& range) {
    std::vector<uint8_t> row(rowBytes);
    for (int y = range.start; y < range.end; ++y) {
      std::fill(row.begin(), row.end(), uint8_t{0});
      for (const Placed& layer : layers) {
        // A layer at y 10 with height 5 covers rows 10 to 14.
        if (y < layer.y || y >= layer.y + layer.height) continue;
        const uint8_t* incoming = layer.pixels + size_t(y - layer.y) * size_t(layer.width) * 4;
        uint8_t* into = row.data() + size_t(layer.x) * 4;
        for (size_t i = 0; i < size_t(layer.width) * 4; ++i) into[i] |= incoming[i];
      }
      std::memcpy(result + size_t(y) * rowBytes, row.data(), rowBytes);
    }
  });
}

}  // namespace benchbound
