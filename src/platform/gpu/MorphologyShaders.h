#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/MorphologyCover.h"

namespace plat::gpu::morphology {

// Sources for the flat kernels, generated per kernel so that every read has a
// constant offset: on software GPUs loops driven by buffers and per-pixel
// level choices cost far more than the reads themselves.

// An offset from the output pixel to a source pixel of the window.
struct Offset {
  int32_t x;
  int32_t y;
};

// The extreme over source pixels at `offsets` from the output pixel, one read
// each, in a single pass. With `clampExact` reads past the border take the
// nearest edge pixel, which is exact when the window holds the box between
// the output pixel and each of its pixels (lines, rectangles, discs);
// otherwise pixels outside the image are left out.
std::string windowSource(bool erode, const std::vector<Offset>& offsets, bool clampExact);

// True when every offset's box towards the centre lies in the window.
bool holdsBoxesToCentre(const std::vector<Offset>& offsets);

// A run of a window's row: columns first...last from the centre, holding 0.
struct Run {
  int32_t first;
  int32_t last;
};

// Extremes over several runs of each row at once, one read per column of the
// widest: run 0 goes to `result`, run k to the output at location k.
std::string rowRunsSource(bool erode, const std::vector<Run>& runs);

// The extreme over a window whose row `dy` is run runOf[dy + radius], read
// from the layers of the row runs, one read per row. Reads past the border
// take the edge row, exact for windows that hold their boxes to the centre.
std::string columnOfRunsSource(bool erode, const std::vector<int>& runOf);
inline constexpr size_t kMostRunsPerPass = 8;

// The extreme over a flat line of `span` (odd) pixels, with
// FragmentPass::kGroupedOutputs neighbouring outputs per fragment, into the
// layers of an array; reads past the border take the edge pixel. Rows read
// the image, fragment (x, y) giving outputs (4x + k, y) to layer k; columns
// read the rows' layers, fragment (x, y) giving outputs (x, 4y + k).
std::string groupedLineSource(bool erode, bool horizontal, int span);

// A compute kernel for a flat window of `span` (odd) pixels along one axis,
// by running extremes: each invocation takes `span` consecutive outputs of one
// row or column; the window of each is the suffix of one block of the source
// plus the prefix of the next, so every output costs two reads whatever the
// span. One invocation per row (column) in x, per block in y; 64 wide groups.
std::string runningSource(bool erode, bool horizontal, int span);
inline constexpr unsigned kRunningGroupWidth = 64;

// Layer 0 of the level array: the source shifted by the radii and surrounded
// by the neutral value, so square reads never leave the array.
std::string padSource(bool erode, int radiusX, int radiusY);

// Layer `level` holds the extreme over the 2^level square to the lower right
// of each pixel, within the array.
std::string levelSource(bool erode);

// The extreme over the kernel's squares, one read each; beyond
// kLongestUnrolledShape squares the reads run in a loop.
std::string shapeSource(bool erode, const std::vector<Square>& squares);
inline constexpr size_t kLongestUnrolledShape = 400;

}  // namespace plat::gpu::morphology
