/*
 * Computes single output pixels of the glitch pass from its uniform block and images, for
 * comparison with what the GPU drew. A preset index selects a law, the pixel's centre is turned
 * into coordinates from 0 to 1, and the law reads the pictures there as floats before the result
 * is rounded back to bytes. Reads of the layer and its blur give zero outside the picture, while
 * the shift and overlay reads are held at the border. Nothing is kept between calls.
 */
#include "GlitchReference.h"

#include <algorithm>
#include <cmath>

namespace glitchref {

namespace {

using Colour = std::array<float, 4>;

Colour toColour(const Bytes& b) {
  return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
}

Colour fetchZero(const Picture& picture, float u, float v) {
  // Floor keeps a small negative position outside: −0.3 becomes −1 and reads zero, where a plain
  // cast would give column 0.
  const int x = int(std::floor(u * float(picture.width)));
  const int y = int(std::floor(v * float(picture.height)));
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {0, 0, 0, 0};
  return toColour(picture.pixels[size_t(y * picture.width + x)]);
}

Colour bandAt(const Picture& shift, float v) {
  const int row = std::clamp(int(std::floor(v * 1024.0f)), 0, 1023);
  return toColour(shift.pixels[size_t(row)]);
}

float mix(float a, float b, float t) {
  return a * (1 - t) + b * t;
}

Bytes bytesOf(float r, float g, float b, float a) {
  const auto byte = [](float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  return {byte(r), byte(g), byte(b), byte(a)};
}

Bytes recolour(const GlitchFSBuffer& block, const Images& images, float u, float v, const Colour& layer) {
  const Colour band = bandAt(images.shift, v);
  // Zero at colour X 0.5. At 0.95 it is 0.045 of the width, about 2.9 pixels on a 64-pixel layer;
  // red reads that far to the right and blue to the left.
  const float split = (block.colorShiftX - 0.5f) * 0.1f;
  const float slid[3] = {fetchZero(images.input, u + split, v)[0], layer[1],
                         fetchZero(images.input, u - split, v)[2]};
  const Colour blurred = fetchZero(images.blurred, u, v);
  const float t = block.amount * band[3];
  float out[3];
  // The band's alpha scales the amount, so each band mixes in the difference between blur and band
  // colour with its own strength.
  for (int c = 0; c < 3; ++c) out[c] = mix(slid[c], std::abs(blurred[size_t(c)] - band[size_t(c)]), t);
  return bytesOf(out[0], out[1], out[2], layer[3]);
}

Bytes shake(const GlitchFSBuffer& block, const Images& images, float u, float v) {
  const float jitter = (bandAt(images.shift, v)[0] - 0.5f) * block.amount * 0.2f;
  const float* shifts[3] = {block.shiftR, block.shiftG, block.shiftB};
  Colour read[3];
  for (int c = 0; c < 3; ++c)
    read[c] = fetchZero(images.input, u + jitter + shifts[c][0] * 0.05f, v + shifts[c][1] * 0.05f);
  // The largest of the three alphas is kept, so a pixel stays visible where only one channel still
  // hits the layer.
  return bytesOf(read[0][0], read[1][1], read[2][2], std::max({read[0][3], read[1][3], read[2][3]}));
}

Bytes vsh(const GlitchFSBuffer& block, const Images& images, float u, float v) {
  const Colour band = bandAt(images.shift, v);
  // Recovers the stored byte before centring it, so that 128 is exactly no displacement, 255 is 1
  // and 1 is −1.
  const float displacement = (std::floor(band[3] * 255.0f + 0.5f) - 128.0f) / 127.0f * block.amount * 0.1f;
  const float split = (block.colorShiftX - 0.5f) * 0.1f;
  const float shake = block.channelShake * 0.05f;
  const Colour r = fetchZero(images.input, u + displacement + split + shake * (band[0] - 0.5f),
                             v + block.vShift[0] * 0.05f);
  const Colour g = fetchZero(images.input, u + displacement, v + block.vShift[1] * 0.05f);
  const Colour b = fetchZero(images.input, u + displacement - split - shake * (band[2] - 0.5f),
                             v + block.vShift[2] * 0.05f);
  const float colour[3] = {r[0], g[1], b[2]};
  const Picture& overlay = images.overlay;
  const int ox = std::clamp(int(std::floor(u * float(overlay.width))), 0, overlay.width - 1);
  const int oy = std::clamp(int(std::floor(v * float(overlay.height))), 0, overlay.height - 1);
  const Colour o = toColour(overlay.pixels[size_t(oy * overlay.width + ox)]);
  float out[3];
  for (int c = 0; c < 3; ++c) {
    // Mode 1 screens: 0.5 over 0.5 gives 0.75. Other modes take the overlay colour itself, and the
    // opacity then mixes either result in.
    const float laid = block.overlayBlend == 1 ? 1 - (1 - colour[c]) * (1 - o[size_t(c)]) : o[size_t(c)];
    out[c] = mix(colour[c], laid, block.textureOpacity);
  }
  return bytesOf(out[0], out[1], out[2], std::max({r[3], g[3], b[3]}));
}

}  // namespace

Law lawOf(int index) {
  // Negative indices land here too.
  if (index < KPGlitchFilter::kFirstShake) return Law::Recolour;
  return index < KPGlitchFilter::kFirstVSH ? Law::Shake : Law::VSH;
}

Bytes pixel(Law law, const GlitchFSBuffer& block, const Images& images, int x, int y) {
  const float u = (float(x) + 0.5f) / float(images.input.width);
  const float v = (float(y) + 0.5f) / float(images.input.height);
  const Colour layer = toColour(images.input.pixels[size_t(y * images.input.width + x)]);
  switch (law) {
    case Law::Recolour:
      return recolour(block, images, u, v, layer);
    case Law::Shake:
      return shake(block, images, u, v);
    case Law::VSH:
      return vsh(block, images, u, v);
  }
  return {};
}

}  // namespace glitchref
