#pragma once

// Farthest-point (Gonzalez) clustering with quarter-distance pruning, one
// cluster at a time: the first centre is a random source, each next centre is
// the farthest member of the widest cluster, and only members farther from
// their centre than a quarter of the two centres' squared distance are
// measured against the new one. Points on a line take FigtreeKCenterLine,
// which makes the same clusters without walking the members.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class FigtreeKCenterLine;
struct FigtreeLineOrder;

class FigtreeKCenter {
 public:
  // Makes the first cluster. `x` (count × dimension floats) must outlive the
  // state. `lineOrder` may hold the order of points on a line.
  FigtreeKCenter(int dimension, int count, const float* x, int capacity, std::mt19937& random,
                 std::shared_ptr<const FigtreeLineOrder> lineOrder = nullptr);
  ~FigtreeKCenter();

  // Adds one cluster while fewer than the capacity exist and the largest
  // radius is above 0; false when none was added.
  bool addCluster();
  int clusters() const;
  // The largest distance of a source to its cluster's seed.
  float largestRadius() const;

  // Cluster of each source (count ints), members per cluster, the mean of each
  // cluster's members (clusters × dimension) and each cluster's radius.
  void write(int* clusterIndex, int* numPoints, float* clusterCenters, float* clusterRadii) const;

  struct Member {
    int source;
    float distance;  // squared, to the cluster's seed
    float first;     // the first coordinate: walks read it in order in memory
  };

 private:
  float squaredDistance(int a, int b) const;
  float squaredDistance(const Member& m, int b) const;
  void recomputeLargest();
  void startWalk(int first);

  int dimension_;
  int count_;
  const float* x_;
  int capacity_;
  // Members of each cluster in list order, the seed first.
  std::vector<std::vector<Member>> members_;
  std::vector<float> radius_;  // squared
  std::vector<int> farthest_;  // source index
  float largest_ = 0;          // squared
  int first_ = 0;
  std::unique_ptr<FigtreeKCenterLine> line_;
};
