#pragma once

// A kd-tree of single-precision points (one point per leaf) with the two
// fixed-radius searches of the Gauss transform: every point within a squared
// radius, in the order the search visits them, the first `capacity` written
// and the rest only counted; the counted form also reports the search's cost
// in units (2 for the search, 13 per inner node visited, 5 per coordinate
// examined at the leaves, a point's sum stopping once it exceeds the radius).
// The tree is built on a copy of the points.

#include <cstdint>
#include <memory>
#include <vector>

class FigtreeKdTree {
 public:
  FigtreeKdTree(const float* points, int count, int dimension);
  ~FigtreeKdTree();
  FigtreeKdTree(const FigtreeKdTree&) = delete;
  FigtreeKdTree& operator=(const FigtreeKdTree&) = delete;

  // The number of points within `squaredRadius` of `query`. Indices and
  // squared distances may be null; `eps` widens the pruning as (1 + eps).
  int annkFRSearchDirect(const float* query, int capacity, int* indices, float* squaredDistances,
                         float squaredRadius, float eps) const;
  int annkFRSearchCounted(const float* query, int capacity, int* indices, float* squaredDistances,
                          int64_t* visits, float squaredRadius, float eps) const;

 private:
  struct Impl;
  int search(const float* query, int capacity, int* indices, float* squaredDistances, int64_t* visits,
             float squaredRadius, float eps) const;
  std::unique_ptr<Impl> impl_;
};
