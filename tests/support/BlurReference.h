#pragma once

// The blur effects' laws on the CPU, in floats 0..1 on straight colours, for
// checking what src/shaders/blur.glsl draws.

#include <array>
#include <cstdint>
#include <vector>

namespace blurref {

using Bytes = std::array<uint8_t, 4>;

// Pixel k (0..255) of the 256 x 1 blur map.
std::array<uint8_t, 4> mapWeights(int k);
// The sharp pixel and the four pyramid levels mixed by the blur map's
// weights for `amount` (0..1).
std::array<float, 4> pyramidMix(const Bytes& sharp, const std::array<Bytes, 4>& levels, float amount);
// The vignette of one pixel: `mask` 0..1 (0 inside the ellipse), brightness
// as the pass's block carries it, `keep` the eraser selection's alpha 0..1.
Bytes vignette(const Bytes& sharp, const std::array<Bytes, 4>& levels, float mask, float brightness,
               float keep);

// The red channel (0..1) of a w x h image read with linear filtering and
// clamped edges at texture coordinate (u, v).
float redAt(const std::vector<Bytes>& image, int w, int h, float u, float v);

}  // namespace blurref
