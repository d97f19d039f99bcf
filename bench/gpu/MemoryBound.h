#pragma once

// The memory-bandwidth bound of a composite, the reference the compositor's
// benchmarks are measured against: every core reads its blocks of every layer
// once and writes its blocks of the result once, with the cheapest per-byte
// combination (bitwise or) that still needs every byte.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchbound {

// `layers` are `bytes` long each; `result` receives `bytes`.
void readEveryLayerOnce(const std::vector<const uint8_t*>& layers, uint8_t* result, size_t bytes);

}  // namespace benchbound
