#include "extraction/FigtreeKdTree.h"

#include <nanoflann.hpp>

#include <cmath>
#include <limits>

namespace {

// What one search has cost so far, and where a leaf's sum may stop.
struct SearchCost {
  int64_t innerNodes = 0;
  int64_t coordinates = 0;
  float squaredRadius = 0;
};

struct PointSet {
  std::vector<float> points;
  size_t dimension;
  // Searches point this at their own count; between searches it counts
  // nothing anyone reads.
  mutable SearchCost idle{};
  mutable SearchCost* cost = &idle;

  size_t kdtree_get_point_count() const { return points.size() / dimension; }
  float kdtree_get_pt(size_t index, size_t dim) const { return points[index * dimension + dim]; }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

// Squared Euclidean distance that counts what it examines: accum_dist runs
// once per inner node the search enters, evalMetric once per leaf point.
struct CountingL2 {
  using ElementType = float;
  using DistanceType = float;
  const PointSet& set;

  explicit CountingL2(const PointSet& points) : set(points) {}

  template <typename Index>
  float evalMetric(const float* a, Index index, size_t size) const {
    float sum = 0;
    for (size_t i = 0; i < size; ++i) {
      const float diff = a[i] - set.kdtree_get_pt(size_t(index), i);
      sum += diff * diff;
      ++set.cost->coordinates;
      if (sum > set.cost->squaredRadius) break;
    }
    return sum;
  }
  template <typename U, typename V>
  float accum_dist(const U a, const V b, const size_t) const {
    ++set.cost->innerNodes;
    return (a - b) * (a - b);
  }
};

// Hits in visiting order up to the capacity; the rest are counted.
class CappedHits {
 public:
  CappedHits(int capacity, int* indices, float* distances, float squaredRadius)
      : capacity_(capacity),
        indices_(indices),
        distances_(distances),
        // The tree keeps a point when its distance is strictly below this.
        limit_(std::nextafter(squaredRadius, std::numeric_limits<float>::infinity())) {}

  size_t size() const { return size_t(count_); }
  bool full() const { return true; }
  bool addPoint(float distance, int index) {
    if (count_ < capacity_) {
      if (indices_) indices_[count_] = index;
      if (distances_) distances_[count_] = distance;
    }
    ++count_;
    return true;
  }
  float worstDist() const { return limit_; }
  int count() const { return count_; }

 private:
  int capacity_;
  int* indices_;
  float* distances_;
  float limit_;
  int count_ = 0;
};

// The same tree for any dimension; points on a line take the fixed-size
// form, whose boxes are arrays rather than allocated per node.
template <int Dimension>
using Tree = nanoflann::KDTreeSingleIndexAdaptor<CountingL2, PointSet, Dimension, int>;

template <int Dimension>
int searchTree(const Tree<Dimension>& tree, PointSet& set, const float* query, int capacity, int* indices,
               float* squaredDistances, int64_t* visits, float squaredRadius, float eps) {
  SearchCost cost;
  cost.squaredRadius = squaredRadius;
  set.cost = &cost;
  CappedHits hits(capacity, indices, squaredDistances, squaredRadius);
  // Pruning compares (1 + eps) times the box distance with the radius; eps is
  // given for distances, the tree takes it for squared ones.
  tree.findNeighbors(hits, query, nanoflann::SearchParams(32, (1 + eps) * (1 + eps) - 1));
  set.cost = &set.idle;
  if (visits) {
    // The tree's first distances to the root box are not node visits.
    int64_t boxCoordinates = 0;
    for (size_t i = 0; i < set.dimension; ++i) {
      const auto& side = tree.root_bbox[i];
      boxCoordinates += query[i] < side.low || query[i] > side.high;
    }
    *visits = 2 + 13 * (cost.innerNodes - boxCoordinates) + 5 * cost.coordinates;
  }
  return hits.count();
}

}  // namespace

struct FigtreeKdTree::Impl {
  PointSet set;
  std::unique_ptr<Tree<1>> line;
  std::unique_ptr<Tree<-1>> general;
  Impl(const float* points, int count, int dimension)
      : set{std::vector<float>(points, points + size_t(count) * size_t(dimension)), size_t(dimension)} {
    const nanoflann::KDTreeSingleIndexAdaptorParams params(1);
    if (dimension == 1) {
      line = std::make_unique<Tree<1>>(dimension, set, params);
    } else {
      general = std::make_unique<Tree<-1>>(dimension, set, params);
    }
  }
};

FigtreeKdTree::FigtreeKdTree(const float* points, int count, int dimension)
    : impl_(std::make_unique<Impl>(points, count, dimension)) {}

FigtreeKdTree::~FigtreeKdTree() = default;

int FigtreeKdTree::annkFRSearchDirect(const float* query, int capacity, int* indices, float* squaredDistances,
                                      float squaredRadius, float eps) const {
  return search(query, capacity, indices, squaredDistances, nullptr, squaredRadius, eps);
}

int FigtreeKdTree::annkFRSearchCounted(const float* query, int capacity, int* indices,
                                       float* squaredDistances, int64_t* visits, float squaredRadius,
                                       float eps) const {
  return search(query, capacity, indices, squaredDistances, visits, squaredRadius, eps);
}

int FigtreeKdTree::search(const float* query, int capacity, int* indices, float* squaredDistances,
                          int64_t* visits, float squaredRadius, float eps) const {
  if (impl_->set.points.empty()) {
    if (visits) *visits = 2;
    return 0;
  }
  return impl_->line ? searchTree(*impl_->line, impl_->set, query, capacity, indices, squaredDistances,
                                  visits, squaredRadius, eps)
                     : searchTree(*impl_->general, impl_->set, query, capacity, indices, squaredDistances,
                                  visits, squaredRadius, eps);
}
