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
// All four channels (0..1) the same way.
std::array<float, 4> rgbaAt(const std::vector<Bytes>& image, int w, int h, float u, float v);

// An image of w x h pixels, rows from the top, and the layer coordinate
// (u, v) of the pixel the pass draws.
struct Sampled {
  const std::vector<Bytes>& pixels;
  int w, h;
};

// Motion and zoom blur's composition: `blurred` (0..1) is the average of
// the prepared copy, `keep` the eraser selection's alpha 0..1.
Bytes subjectBlurCompose(const Bytes& sharp, const std::array<float, 4>& blurred, bool isForeground,
                         float keep);
// Focus blur of one pixel: the sharp pixel and the levels mixed by `amount`,
// composed for the foreground flag, `keep` the eraser selection's alpha.
Bytes focus(const Bytes& sharp, const std::array<Bytes, 4>& levels, float amount, bool isForeground,
            float keep);

// The subject-aware preparation's kept pixels: alpha 255 for foreground
// blur, alpha 0 for background blur.
bool isKept(const Bytes& pixel, bool isForeground);

}  // namespace blurref
