/*
 * Computes on the CPU, one target pixel at a time, the bytes a GPU composite is compared with.
 * composite turns a pixel centre into canvas fractions, asks sampleEntry for the texel there,
 * applies mask and opacity to its alpha, and folds the result into the colour blended so far.
 * Entries are taken bottom first, so their order in the vector decides the outcome.
 */
#include "CompositeReference.h"

#include <algorithm>
#include <cmath>

namespace compositeref {

namespace {
blendref::Rgba texel(const Picture& picture, int x, int y) {
  const size_t at = (size_t(y) * size_t(picture.width) + size_t(x)) * 4;
  return blendref::fromBytes(
      {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], picture.rgba[at + 3]});
}
bool insideEntry(const Entry& entry, double u, double v) {
  const auto& b = entry.info;
  // The offset counts from the far edge, so the near edge is 1 - offset - scale: offset 0.25 with
  // scale 0.5 covers 0.25 up to, but not including, 0.75.
  const double lu = (u - (1 - b.offset.x - b.scale.width)) / b.scale.width;
  const double lv = (v - (1 - b.offset.y - b.scale.height)) / b.scale.height;
  return lu >= 0 && lu < 1 && lv >= 0 && lv < 1;
}
}  // namespace

blendref::Rgba sampleEntry(const Entry& entry, double u, double v) {
  const auto& b = entry.info;
  if (!insideEntry(entry, u, v)) return {0, 0, 0, 0};
  const double lu = (u - (1 - b.offset.x - b.scale.width)) / b.scale.width;
  const double lv = (v - (1 - b.offset.y - b.scale.height)) / b.scale.height;
  // The picture needs at least one texel each way, or the bounds of clamp would cross.
  const int x = std::clamp(int(std::floor(lu * entry.picture.width)), 0, entry.picture.width - 1);
  const int y = std::clamp(int(std::floor(lv * entry.picture.height)), 0, entry.picture.height - 1);
  return texel(entry.picture, x, y);
}

std::vector<uint8_t> composite(const std::vector<Entry>& entries, int width, int height,
                               const Options& options) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width, v = (y + 0.5) / height;
      blendref::Rgba blended{0, 0, 0, 0};
      for (size_t i = 0; i < entries.size(); ++i) {
        blendref::Rgba pixel = sampleEntry(entries[i], u, v);
        if (int(i) == options.maskedEntry && !options.mask.rgba.empty()) {
          const float mask = sampleEntry({options.mask, entries[i].info}, u, v)[3];
          const bool inside = insideEntry(entries[i], u, v);
          // Outside the rectangle both samples are 0, and the negative formula would give 0 + 1 -
          // 0 = 1, opaque black, so the alpha is forced to 0 there.
          pixel[3] = !inside                ? 0
                     : options.negativeMask ? std::min(1.0f, pixel[3] + 1 - mask)
                                            : pixel[3] * mask;
        }
        pixel[3] *= entries[i].info.alpha;
        // The lowest entry is stored as it is; its blend mode is not used.
        if (i == 0) {
          blended = pixel;
          continue;
        }
        const int mode = entries[i].info.blendMode;
        blended = options.merge ? blendref::mergeBlend(mode, pixel, blended, pixel[3])
                                : blendref::topBlend(mode, pixel, blended, pixel[3]);
      }
      for (int c : blendref::toBytes(blended)) out.push_back(uint8_t(c));
    }
  }
  return out;
}

// alphaSpan is a divisor and must not be 0; minAlpha + alphaSpan above 256 would wrap the alpha
// byte.
Picture patterned(int width, int height, int seed, int minAlpha, int alphaSpan) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.rgba.insert(p.rgba.end(), {uint8_t((x * 53 + y * 19 + seed * 71) % 256),
                                   uint8_t((x * 11 + y * 61 + seed * 37) % 256),
                                   uint8_t((x * 29 + y * 7 + seed * 97) % 256),
                                   uint8_t(minAlpha + (x * 31 + y * 17 + seed * 13) % alphaSpan)});
  return p;
}

}  // namespace compositeref
