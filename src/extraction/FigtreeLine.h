#pragma once

// The Gauss transform of points on a line (d = 1), for the automatic method.
//
// The sources' weights are spread linearly onto the two nearest nodes of a
// regular grid: for a target y the kernel exp(−(y − x)²/h²), as a function of
// x, is replaced by its linear interpolant between the nodes, whose error is
// at most δ²/8 · max|∂²/∂x²| = δ²/(4h²) per unit of weight for node spacing δ.
// The nodes are then summed exactly at the targets within a cut-off radius.
// With targets on a regular grid, the node grid is laid on theirs, so every
// target meets the same few kernel values and its sum is a short dot product
// with a precomputed row; otherwise each target evaluates the nodes within
// reach. Where few sources meet few targets, the plain sum is cheaper and is
// taken instead. Every path stays within epsilon times the total absolute
// weight of the exact sum, draws nothing at random and gives the same result
// on every run.

#include <cstddef>

enum class FigtreeLinePath {
  General,         // not taken here: the general methods evaluate
  Direct,          // every source at every target
  GridOnTargets,   // grid on the targets' grid, a precomputed row per target
  GridAnyTargets,  // grid, the nodes within reach evaluated at each target
};

// The path `figtreeEvaluateLine` takes for these arguments.
FigtreeLinePath figtreeLinePath(int N, int M, int W, const float* x, float h, const float* y, float epsilon);

// G for the W weight sets into g (as `figtree`); false, with nothing written,
// where the path is General. The arguments must be valid (positive sizes,
// bandwidth and epsilon, non-null arrays).
bool figtreeEvaluateLine(int N, int M, int W, const float* x, float h, const float* q, const float* y,
                         float epsilon, float* g);

// The working memory the calling thread keeps from one call to the next, in
// bytes: a call that needs more than a little has its own and frees it.
size_t figtreeLineKeptBytes();
