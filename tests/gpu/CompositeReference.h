#pragma once

// The layer-list composite on the CPU (unrotated placements), for checking
// the compositor's passes: entry pixels fetched at the texel under each
// target pixel centre, cut to the entry's rectangle, faded, masked, then
// blended bottom first.

#include <cstdint>
#include <vector>

#include "document/oZBlendInfo.h"
#include "support/BlendReference.h"

namespace compositeref {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows from the top
};

// Distinct values in every channel of every pixel, from the seed; alpha runs
// from minAlpha over alphaSpan values (alphaSpan 1 with minAlpha 255: opaque).
Picture patterned(int width, int height, int seed, int minAlpha, int alphaSpan);

struct Entry {
  Picture picture;
  oZBlendInfo info;
};

struct Options {
  // Index of the masked entry and its mask, which lies in the entry's own
  // space (none when empty).
  int maskedEntry = 0;
  Picture mask;
  bool negativeMask = false;
  bool merge = false;  // the merge blend of flattening instead of the normal one
};

// The entry's pixel (straight, 0..1) at canvas fraction (u, v), transparent outside.
blendref::Rgba sampleEntry(const Entry& entry, double u, double v);
// The composite on a transparent width x height target, 8-bit, no checkerboard.
std::vector<uint8_t> composite(const std::vector<Entry>& entries, int width, int height,
                               const Options& options);

}  // namespace compositeref
