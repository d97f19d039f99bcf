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
  const int blocks = int((bytes + kBlockBytes - 1) / kBlockBytes);
  cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range& range) {
    for (int b = range.start; b < range.end; ++b) {
      const size_t begin = size_t(b) * kBlockBytes;
      combineBlock(layers, result, begin, std::min(kBlockBytes, bytes - begin));
    }
  });
}

}  // namespace benchbound
