#include "extraction/FigtreeKCenter.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

FigtreeKCenter::FigtreeKCenter(int dimension, int count, const float* x, int capacity, std::mt19937& random)
    : dimension_(dimension), count_(count), x_(x), capacity_(capacity) {
  const int first = static_cast<int>((random() >> 1) % uint32_t(count));
  std::vector<Member> members;
  members.reserve(size_t(count));
  members.push_back({first, 0, x[size_t(first) * size_t(dimension)]});
  int farthest = first;
  float radius = 0;
  for (int i = 0; i < count; ++i) {
    if (i == first) continue;
    const float distance = squaredDistance(i, first);
    members.push_back({i, distance, x[size_t(i) * size_t(dimension)]});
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

namespace {

// Parts of a long member list are walked side by side; they meet in list
// order, so the result does not depend on the threads.
constexpr size_t kPart = size_t{1} << 15;

struct WalkPart {
  size_t kept = 0;  // members that stay, compacted at the start of the part
  std::vector<FigtreeKCenter::Member> joined;
  float radius = 0;
  int farthest = -1;
  float joinedRadius = 0;
  int joinedFarthest = -1;
};

}  // namespace

bool FigtreeKCenter::addCluster() {
  if (clusters() >= capacity_ || !(largest_ > 0)) return false;
  const auto widest = size_t(std::max_element(radius_.begin(), radius_.end()) - radius_.begin());
  const int centre = farthest_[widest];
  const size_t added = members_.size();
  std::vector<Member> joined{{centre, 0, x_[size_t(centre) * size_t(dimension_)]}};
  float joinedRadius = 0;
  int joinedFarthest = centre;
  for (size_t j = 0; j < added; ++j) {
    const float quarter = 0.25f * squaredDistance(members_[j][0].source, centre);
    if (!(radius_[j] > quarter)) continue;
    // Members farther than the quarter may be closer to the new seed; the
    // cluster's farthest member is found again among those that stay.
    std::vector<Member>& list = members_[j];
    std::vector<WalkPart> parts((list.size() + kPart - 1) / kPart);
    const auto walk = [&](size_t p) {
      WalkPart& part = parts[p];
      const size_t begin = p * kPart;
      const size_t end = std::min(list.size(), begin + kPart);
      for (size_t n = begin; n < end; ++n) {
        const Member m = list[n];
        if (m.source == centre) continue;
        if (m.distance > quarter) {
          const float toNew = squaredDistance(m, centre);
          if (toNew < m.distance) {
            part.joined.push_back({m.source, toNew, m.first});
            if (toNew > part.joinedRadius) {
              part.joinedRadius = toNew;
              part.joinedFarthest = m.source;
            }
            continue;
          }
        }
        list[begin + part.kept++] = m;
        if (m.distance > part.radius) {
          part.radius = m.distance;
          part.farthest = m.source;
        }
      }
    };
    if (parts.size() == 1) {
      walk(0);
    } else {
      cv::parallel_for_(cv::Range(0, static_cast<int>(parts.size())), [&](const cv::Range& range) {
        for (int p = range.start; p < range.end; ++p) walk(size_t(p));
      });
    }
    float radius = 0;
    int farthest = list[0].source;
    size_t kept = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
      const WalkPart& part = parts[p];
      if (kept != p * kPart)
        std::copy_n(list.begin() + ptrdiff_t(p * kPart), part.kept, list.begin() + ptrdiff_t(kept));
      kept += part.kept;
      joined.insert(joined.end(), part.joined.begin(), part.joined.end());
      if (part.radius > radius) {
        radius = part.radius;
        farthest = part.farthest;
      }
      if (part.joinedRadius > joinedRadius) {
        joinedRadius = part.joinedRadius;
        joinedFarthest = part.joinedFarthest;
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
  for (size_t c = 0; c < members_.size(); ++c) {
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
