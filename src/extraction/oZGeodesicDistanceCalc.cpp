#include "extraction/oZGeodesicDistanceCalc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/Log.h"

namespace {

constexpr double kStepConstant = 0.001;
// More buckets than this widen the buckets instead.
constexpr double kMaxBuckets = 65536;

bool sizesFit(size_t cost, size_t distance, int width, int height, const char* what) {
  if (width >= 0 && height >= 0 && cost == size_t(width) * size_t(height) && distance == cost) return true;
  plat::logError("oZGeodesicDistanceCalc: {} maps of {} and {} values for a {}x{} grid", what, cost, distance,
                 width, height);
  return false;
}

float stepCost(float from, float to) {
  return static_cast<float>(std::fabs(double(to) - double(from)) + kStepConstant);
}

// The largest step between two neighbours.
double largestStep(std::span<const float> cost, int width, int height) {
  double largest = kStepConstant;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (x + 1 < width) largest = std::max(largest, double(stepCost(cost[i], cost[i + 1])));
      if (y + 1 < height) largest = std::max(largest, double(stepCost(cost[i], cost[i + size_t(width)])));
    }
  }
  return largest;
}

// Dijkstra's algorithm with a circular bucket queue: with buckets as wide as
// the smallest step, a pixel taken from the current bucket cannot improve
// another of the same bucket, so buckets need no order inside. Rounding (or
// buckets widened for very large steps) may still improve a pixel of the
// current bucket; it is then pushed into it again, and only the latest entry
// of a pixel is expanded.
class BucketQueue {
 public:
  BucketQueue(double width, double largestStep)
      : width_(width), buckets_(static_cast<size_t>(std::ceil(largestStep / width)) + 2) {}

  void push(int32_t index, float distance) {
    const int64_t bucket = std::max(current_, static_cast<int64_t>(double(distance) / width_));
    buckets_[size_t(bucket % int64_t(buckets_.size()))].push_back({index, distance});
    ++pending_;
  }

  // The next entry, or false when none is left.
  bool pop(int32_t& index, float& distance) {
    if (pending_ == 0) return false;
    for (;;) {
      auto& bucket = buckets_[size_t(current_ % int64_t(buckets_.size()))];
      if (!bucket.empty()) {
        index = bucket.back().index;
        distance = bucket.back().distance;
        bucket.pop_back();
        --pending_;
        return true;
      }
      ++current_;
    }
  }

 private:
  struct Entry {
    int32_t index;
    float distance;
  };
  double width_;
  std::vector<std::vector<Entry>> buckets_;
  int64_t current_ = 0;
  size_t pending_ = 0;
};

}  // namespace

void oZGeodesicDistanceCalc::GeodesicDistanceMap2(std::span<const uint8_t> seedMask,
                                                  std::span<const float> cost, int width, int height,
                                                  std::span<float> distance) {
  if (!sizesFit(cost.size(), distance.size(), width, height, "geodesic") || seedMask.size() != cost.size()) {
    if (seedMask.size() != cost.size()) {
      plat::logError("oZGeodesicDistanceCalc: a seed mask of {} bytes for {} pixels", seedMask.size(),
                     cost.size());
    }
    return;
  }
  std::vector<std::pair<int, int>> seeds;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (seedMask[size_t(y) * size_t(width) + size_t(x)] != 0) seeds.push_back({x, y});
    }
  }
  GeodesicDistanceMap(seeds, cost, width, height, distance);
}

void oZGeodesicDistanceCalc::GeodesicDistanceMap(const std::vector<std::pair<int, int>>& seeds,
                                                 std::span<const float> cost, int width, int height,
                                                 std::span<float> distance) {
  if (!sizesFit(cost.size(), distance.size(), width, height, "geodesic")) return;
  if (width == 0 || height == 0) return;
  std::fill(distance.begin(), distance.end(), std::numeric_limits<float>::max());
  const double largest = largestStep(cost, width, height);
  BucketQueue queue(std::max(kStepConstant, largest / kMaxBuckets), largest);
  for (const auto& [x, y] : seeds) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      plat::logError("oZGeodesicDistanceCalc: seed ({}, {}) outside the {}x{} grid", x, y, width, height);
      continue;
    }
    const auto index = static_cast<int32_t>(size_t(y) * size_t(width) + size_t(x));
    distance[size_t(index)] = 0;
    queue.push(index, 0);
  }
  int32_t index = 0;
  float popped = 0;
  while (queue.pop(index, popped)) {
    const float d = distance[size_t(index)];
    if (popped != d) continue;  // a later entry of this pixel holds its distance
    const int x = index % width;
    const int y = index / width;
    const auto relax = [&](int32_t n) {
      const float candidate = d + stepCost(cost[size_t(index)], cost[size_t(n)]);
      if (candidate < distance[size_t(n)]) {
        distance[size_t(n)] = candidate;
        queue.push(n, candidate);
      }
    };
    if (x > 0) relax(index - 1);
    if (y + 1 < height) relax(index + width);
    if (x + 1 < width) relax(index + 1);
    if (y > 0) relax(index - width);
  }
}
