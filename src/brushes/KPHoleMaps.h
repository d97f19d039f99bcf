#pragma once

// Where the holes of an RGBA8 image's alpha lie, in the two forms the hole
// fills and the field initialisations share: runs of hole pixels along a row
// with the known pixels that bound them, and for every pixel the nearest pixel
// of a mask's zero set (OpenCV's labelled distance transform, L2 with its
// 5 x 5 mask).

#include <cstdint>
#include <vector>

class KPHoleMaps {
 public:
  // A maximal run of hole pixels from column `start` to `end` (inclusive);
  // `left` and `right` are the known columns beside it, -1 where the run
  // reaches the row's edge.
  struct Run {
    int start = 0;
    int end = 0;
    int left = -1;
    int right = -1;
    friend bool operator==(const Run&, const Run&) = default;
  };

  // The hole runs of one row of `width` RGBA8 pixels; a pixel is known when
  // its alpha is at least `knownAlpha`.
  static std::vector<Run> holeRunsOfRow(const uint8_t* rgbaRow, int width, uint8_t knownAlpha);

  // For every pixel of a width x height 8-bit mask, rows without gaps: its own
  // index (x + y x width) where the mask is 0, else the index of the nearest
  // pixel where it is 0. Without any 0 pixel every pixel answers 0.
  static std::vector<int32_t> nearestZeroIndices(const uint8_t* mask, int width, int height);
};
