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

// A layer of `width` by `height` RGBA pixels whose top-left pixel lies at
// (x, y) on the result, wholly inside it.
struct Placed {
  const uint8_t* pixels;
  int x;
  int y;
  int width;
  int height;
};

// The same for layers that cover parts of the result: each result row is
// or-ed from the rows of the layers covering it, so every covered byte is
// read once and the result written once.
void readCoveredOnce(const std::vector<Placed>& layers, uint8_t* result, int width, int height);

}  // namespace benchbound
