#pragma once

// Farthest-point clustering of points on a line, with the same clusters as
// the member-list walk of FigtreeKCenter. On a line every cluster is a run of
// the points in value order: rounded differences and squares are monotone, so
// a member farther from the new centre than its own seed on the far side never
// moves, and on the near side those that move form the end of the run facing
// the new centre. Each new cluster then costs a few binary searches instead of
// a walk over the members. Ties for a cluster's farthest member go, as in the
// walk, to the member first in its list: lists are ordered by the cluster each
// member came from, back to the first cluster's source order, so each cluster
// keeps the runs it was made of.

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

// Points on a line in value order, ties by index; made once for the
// clusterings of the same points.
struct FigtreeLineOrder {
  // A float's bits mapped to unsigned order, less the lowest, and its source.
  struct Entry {
    uint32_t key;
    int source;
  };
  std::vector<Entry> entries;
  uint32_t low = 0;

  static std::shared_ptr<const FigtreeLineOrder> of(int count, const float* x);
  int source(int n) const { return entries[size_t(n)].source; }
  float value(int n) const {
    const uint32_t key = entries[size_t(n)].key + low;
    return std::bit_cast<float>((key & 0x80000000u) ? key & 0x7fffffffu : ~key);
  }
};

class FigtreeKCenterLine {
 public:
  // The first cluster around source `first`; `x` (count floats) must outlive
  // the state. `order` is that of `x`, or null to make it here.
  FigtreeKCenterLine(int count, const float* x, int first, std::shared_ptr<const FigtreeLineOrder> order);

  // False (and nothing changed) when the moving members would not form one
  // run; the caller then takes the member-list walk.
  bool addCluster();
  int clusters() const { return static_cast<int>(clusters_.size()); }
  float largest() const { return largest_; }  // squared
  void write(int* clusterIndex, int* numPoints, float* clusterCenters, float* clusterRadii) const;

 private:
  struct Run {
    int origin;  // the cluster the members came from
    int begin;   // positions in value order
    int end;
  };
  struct Cluster {
    int begin;
    int end;
    int seed;  // source index
    float value;
    float radius;           // squared
    int farthest;           // source index
    std::vector<Run> made;  // in list order
  };

  static float squared(float a, float b) { return (a - b) * (a - b); }
  void updateFarthest(Cluster& cluster) const;
  int firstInList(int cluster, std::vector<Run> candidates) const;

  const float* x_;
  std::shared_ptr<const FigtreeLineOrder> sorted_;
  std::vector<Cluster> clusters_;
  float largest_ = 0;
};
