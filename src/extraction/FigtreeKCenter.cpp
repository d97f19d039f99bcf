/*
 * Groups sources greedily: each added cluster is seeded by the farthest member of the widest one
 * and takes the members strictly nearer to the new seed. One-dimensional input is handed to line_,
 * which holds the clusters until it refuses a step; from then on, and for other dimensions from
 * the start, parallel arrays hold each cluster's members, radius and farthest member. largest_
 * mirrors the widest squared radius in both modes and decides whether another cluster can be
 * added.
 */
#include "extraction/FigtreeKCenter.h"

#include "extraction/FigtreeKCenterLine.h"

#include <algorithm>
#include <cmath>

FigtreeKCenter::FigtreeKCenter(int dimension, int count, const float* x, int capacity, std::mt19937& random,
                               std::shared_ptr<const FigtreeLineOrder> lineOrder)
    : dimension_(dimension), count_(count), x_(x), capacity_(capacity) {
  // Takes exactly one draw, so the caller's generator advances equally for every dimension; count
  // must be above 0 for the modulo. The seed is kept because a later switch to the walk has to
  // start from the same source.
  first_ = static_cast<int>((random() >> 1) % uint32_t(count));
  if (dimension == 1) {
    line_ = std::make_unique<FigtreeKCenterLine>(count, x, first_, std::move(lineOrder));
    largest_ = line_->largest();
  } else {
    startWalk(first_);
  }
}

// Defined here, where FigtreeKCenterLine is complete, because the header only declares the type
// that line_ deletes.
FigtreeKCenter::~FigtreeKCenter() = default;

void FigtreeKCenter::startWalk(int first) {
  std::vector<Member> members;
  members.reserve(size_t(count_));
  members.push_back({first, 0, x_[size_t(first) * size_t(dimension_)]});
  int farthest = first;
  float radius = 0;
  for (int i = 0; i < count_; ++i) {
    if (i == first) continue;
    const float distance = squaredDistance(i, first);
    members.push_back({i, distance, x_[size_t(i) * size_t(dimension_)]});
    // The strict comparison leaves ties with the lowest source index, the order in which the list
    // is filled.
    if (distance > radius) {
      radius = distance;
      farthest = i;
    }
  }
  members_.push_back(std::move(members));
  radius_.push_back(radius);
  farthest_.push_back(farthest);
  largest_ = radius;
}

int FigtreeKCenter::clusters() const {
  return line_ ? line_->clusters() : static_cast<int>(members_.size());
}

float FigtreeKCenter::squaredDistance(int a, int b) const {
  const float* pa = x_ + size_t(a) * size_t(dimension_);
  const float* pb = x_ + size_t(b) * size_t(dimension_);
  float sum = 0;
  for (int k = 0; k < dimension_; ++k) sum += (pa[k] - pb[k]) * (pa[k] - pb[k]);
  return sum;
}

void FigtreeKCenter::recomputeLargest() {
  largest_ = 0;
  for (float radius : radius_) largest_ = std::max(largest_, radius);
}

float FigtreeKCenter::squaredDistance(const Member& m, int b) const {
  const float* pb = x_ + size_t(b) * size_t(dimension_);
  float sum = (m.first - pb[0]) * (m.first - pb[0]);
  if (dimension_ > 1) {
    const float* pa = x_ + size_t(m.source) * size_t(dimension_);
    for (int k = 1; k < dimension_; ++k) sum += (pa[k] - pb[k]) * (pa[k] - pb[k]);
  }
  return sum;
}

float FigtreeKCenter::largestRadius() const {
  return std::sqrt(largest_);
}

bool FigtreeKCenter::addCluster() {
  // A largest radius of 0 means every source coincides with its seed, so no further split is
  // possible.
  if (clusters() >= capacity_ || !(largest_ > 0)) return false;
  if (line_) {
    if (line_->addCluster()) {
      largest_ = line_->largest();
      return true;
    }
    // Rounding split a run: make the same clusters again by walking.
    const int made = line_->clusters();
    line_.reset();
    startWalk(first_);
    // The replay starts from one cluster, so with 3 made it adds 2; the code below then adds the
    // one asked for. line_ is already null, so these calls go straight to the walk.
    for (int c = 1; c < made; ++c) addCluster();
  }
  const auto widest = size_t(std::max_element(radius_.begin(), radius_.end()) - radius_.begin());
  const int centre = farthest_[widest];
  const float centreFirst = x_[size_t(centre) * size_t(dimension_)];
  const size_t added = members_.size();
  std::vector<Member> joined{{centre, 0, centreFirst}};
  float joinedRadius = 0;
  int joinedFarthest = centre;
  for (size_t j = 0; j < added; ++j) {
    // By the triangle inequality, a member within half the seeds' distance of its own seed cannot
    // be nearer to the new one; squared, half becomes a quarter. With seeds at 0 and 10 the
    // quarter is 25: a member at 4 (16) stays unmeasured, one at 6 (36) is 16 from the new seed
    // and moves.
    const float quarter = 0.25f * squaredDistance(members_[j][0].source, centre);
    if (!(radius_[j] > quarter)) continue;
    // Members farther than the quarter may be closer to the new seed; the
    // cluster's farthest member is found again among those that stay. The
    // list is compacted in place; the tests avoid branches on the data.
    std::vector<Member>& list = members_[j];
    size_t kept = 0;
    float radius = 0;
    int farthest = list[0].source;
    for (size_t n = 0; n < list.size(); ++n) {
      const Member m = list[n];
      const float toNew =
          dimension_ == 1 ? (m.first - centreFirst) * (m.first - centreFirst) : squaredDistance(m, centre);
      // The centre already heads the joined list, so it neither moves nor stays. The old seed, at
      // distance 0, never exceeds the quarter and so remains entry 0 of its list.
      const bool isCentre = m.source == centre;
      const bool moves = !isCentre & (m.distance > quarter) & (toNew < m.distance);
      const bool stays = !isCentre & !moves;
      if (moves) {
        joined.push_back({m.source, toNew, m.first});
        if (toNew > joinedRadius) {
          joinedRadius = toNew;
          joinedFarthest = m.source;
        }
      }
      // Written even when the member leaves, since the next kept one overwrites it; kept never
      // passes n, so no unread entry is lost.
      list[kept] = m;
      kept += stays;
      if (stays & (m.distance > radius)) {
        radius = m.distance;
        farthest = m.source;
      }
    }
    list.resize(kept);
    radius_[j] = radius;
    farthest_[j] = farthest;
  }
  members_.push_back(std::move(joined));
  radius_.push_back(joinedRadius);
  farthest_.push_back(joinedFarthest);
  recomputeLargest();
  return true;
}

void FigtreeKCenter::write(int* clusterIndex, int* numPoints, float* clusterCenters,
                           float* clusterRadii) const {
  if (line_) {
    line_->write(clusterIndex, numPoints, clusterCenters, clusterRadii);
    return;
  }
  for (size_t c = 0; c < members_.size(); ++c) {
    // Summed in double to limit rounding over many members. The radius written below is still
    // measured from the seed, not from this mean.
    std::vector<double> sum(size_t(dimension_), 0.0);
    for (const Member& m : members_[c]) {
      if (clusterIndex) clusterIndex[m.source] = static_cast<int>(c);
      for (int k = 0; k < dimension_; ++k)
        sum[size_t(k)] += x_[size_t(m.source) * size_t(dimension_) + size_t(k)];
    }
    if (numPoints) numPoints[c] = static_cast<int>(members_[c].size());
    if (clusterRadii) clusterRadii[c] = std::sqrt(radius_[c]);
    for (int k = 0; k < dimension_ && clusterCenters; ++k) {
      clusterCenters[c * size_t(dimension_) + size_t(k)] =
          static_cast<float>(sum[size_t(k)] / double(members_[c].size()));
    }
  }
}
