/*
 * Sorts one-dimensional points once and keeps each cluster as a half-open range of positions in
 * that order. A step takes the widest cluster's farthest member as centre, finds by binary search
 * which end of each cluster goes over, and changes the clusters only once those pieces are known
 * to join into one range. The sorted order is shared and read-only, while each cluster remembers
 * the pieces it took, so that equal distances can be settled in member-list order. The caller
 * checks that the largest radius is above 0 before asking for a step.
 */
#include "extraction/FigtreeKCenterLine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <ranges>

namespace {

using Entry = FigtreeLineOrder::Entry;

// Stable sort of a run whose keys differ only below bit `bits`: insertion for
// a few entries, else 8-bit digits from the lowest; runs fit in cache.
void sortRun(Entry* first, Entry* last, int bits, std::vector<Entry>& spare) {
  const auto count = size_t(last - first);
  if (count <= 32) {
    for (Entry* it = first + (count > 0); it < last; ++it) {
      const Entry e = *it;
      Entry* hole = it;
      // Equal keys are not shifted past each other, which keeps ties in source order.
      for (; hole > first && e.key < (hole - 1)->key; --hole) *hole = *(hole - 1);
      *hole = e;
    }
    return;
  }
  if (spare.size() < count) spare.resize(count);
  Entry* from = first;
  Entry* to = spare.data();
  for (int shift = 0; shift < bits; shift += 8) {
    // Digit b is counted in slot b + 1, so after the running sum slot b holds where that digit's
    // entries begin.
    std::array<size_t, 257> starts{};
    for (const Entry* e = from; e < from + count; ++e) ++starts[((e->key >> shift) & 0xffu) + 1];
    // When one digit holds the whole run, the pass would only copy it unchanged. This has to be
    // tested before the running sum, which makes the last slot equal to count.
    if (std::ranges::find(starts, count) != starts.end()) continue;
    for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    for (const Entry* e = from; e < from + count; ++e) to[starts[(e->key >> shift) & 0xffu]++] = *e;
    std::swap(from, to);
  }
  // After an odd number of passes the result sits in the spare buffer and must be copied back.
  if (from != first) std::copy_n(from, count, first);
}

}  // namespace

std::shared_ptr<const FigtreeLineOrder> FigtreeLineOrder::of(int count, const float* x) {
  // A stable radix sort: one pass spreads the entries by their top key bits
  // over a few thousand runs, each then sorted while it sits in cache.
  const auto keyOf = [x](size_t i) {
    const auto bits = std::bit_cast<uint32_t>(x[i]);
    // Unsigned order then matches float order: negatives are inverted because their bits grow with
    // magnitude, and positives are lifted above them. 1.0 (0x3f800000) becomes 0xbf800000 and -1.0
    // (0xbf800000) becomes 0x407fffff.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
  };
  // Independent lanes keep the comparisons from waiting on each other.
  constexpr size_t kLanes = 8;
  std::array<uint32_t, kLanes> lows;
  std::array<uint32_t, kLanes> highs{};
  lows.fill(~0u);
  for (size_t i = 0; i < size_t(count); ++i) {
    lows[i % kLanes] = std::min(lows[i % kLanes], keyOf(i));
    highs[i % kLanes] = std::max(highs[i % kLanes], keyOf(i));
  }
  const uint32_t low = *std::ranges::min_element(lows);
  const uint32_t high = *std::ranges::max_element(highs);
  // Keys above the lowest: a run's keys then differ only below the shift.
  constexpr int kTopBits = 11;
  // Leaves at most 11 bits above the shift. For points from 1.0 to 2.0 the keys span 0x800000, 24
  // bits wide, so the shift is 13 and the highest run is 1024 of 2048. A span within 11 bits gives
  // shift 0, where every run holds a single key.
  const int shift = std::max(0, int(std::bit_width(high - low)) - kTopBits);
  std::vector<size_t> starts((size_t(1) << kTopBits) + 1, 0);
  for (size_t i = 0; i < size_t(count); ++i) ++starts[((keyOf(i) - low) >> shift) + 1];
  for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  std::vector<Entry> entries(static_cast<size_t>(count));
  {
    // A separate copy advances during the scatter, because starts must still mark the run
    // boundaries for the sorting below.
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < size_t(count); ++i) {
      const uint32_t key = keyOf(i) - low;
      entries[next[key >> shift]++] = {key, int(i)};
    }
  }
  std::vector<Entry> spare;
  for (size_t b = 0; b + 1 < starts.size(); ++b)
    sortRun(entries.data() + starts[b], entries.data() + starts[b + 1], shift, spare);
  auto sorted = std::make_shared<FigtreeLineOrder>();
  sorted->entries = std::move(entries);
  sorted->low = low;
  return sorted;
}

FigtreeKCenterLine::FigtreeKCenterLine(int count, const float* x, int first,
                                       std::shared_ptr<const FigtreeLineOrder> order)
    : x_(x), sorted_(order ? std::move(order) : FigtreeLineOrder::of(count, x)) {
  // The cluster has to be in clusters_ before updateFarthest, which derives its number from its
  // address. The radius and farthest member given here are placeholders.
  clusters_.push_back({0, count, first, x[first], 0, first, {}});
  updateFarthest(clusters_[0]);
  largest_ = clusters_[0].radius;
}

void FigtreeKCenterLine::updateFarthest(Cluster& cluster) const {
  const auto distance = [&](int n) { return squared(sorted_->value(n), cluster.value); };
  // Only the two ends need measuring for the radius. With values 1, 1, 4, 6 and seed 4 the left
  // end gives 9 and the right 4, so the radius is 9 and the candidates are positions 0 and 1.
  const float left = distance(cluster.begin);
  const float right = distance(cluster.end - 1);
  const float most = std::max(left, right);
  cluster.radius = most;
  cluster.farthest = cluster.seed;
  if (!(most > 0)) return;
  // Distances fall towards the seed and rise beyond it: the members at the
  // largest one are a run at either end.
  std::vector<Run> candidates;
  int inner = cluster.begin;
  if (left == most) {
    inner = *std::ranges::partition_point(std::views::iota(cluster.begin, cluster.end),
                                          [&](int n) { return distance(n) == most; });
    candidates.push_back({0, cluster.begin, inner});
  }
  if (right == most) {
    const int outer = *std::ranges::partition_point(std::views::iota(inner, cluster.end),
                                                    [&](int n) { return distance(n) < most; });
    candidates.push_back({0, outer, cluster.end});
  }
  cluster.farthest = firstInList(int(&cluster - clusters_.data()), std::move(candidates));
}

int FigtreeKCenterLine::firstInList(int cluster, std::vector<Run> candidates) const {
  // Traces candidates back to the first cluster. A cluster's list is its taken pieces in order, so
  // the first piece holding a candidate decides, and only candidates inside it go on to the
  // cluster it came from. Each origin has a lower number than its taker, so the loop ends.
  while (cluster != 0) {
    const Cluster& c = clusters_[size_t(cluster)];
    bool found = false;
    for (const Run& run : c.made) {
      std::vector<Run> inside;
      for (const Run& candidate : candidates) {
        const int begin = std::max(candidate.begin, run.begin);
        const int end = std::min(candidate.end, run.end);
        if (begin < end) inside.push_back({0, begin, end});
      }
      if (!inside.empty()) {
        candidates = std::move(inside);
        cluster = run.origin;
        found = true;
        break;
      }
    }
    if (!found) return c.seed;
  }
  int first = -1;
  for (const Run& candidate : candidates) {
    for (int n = candidate.begin; n < candidate.end; ++n) {
      // The first cluster's list runs in source order after its seed, so the lowest index comes
      // first. Positions follow value, hence the full scan.
      const int source = sorted_->source(n);
      if (first < 0 || source < first) first = source;
    }
  }
  return first;
}

bool FigtreeKCenterLine::addCluster() {
  const auto widest = size_t(std::ranges::max_element(clusters_, {}, &Cluster::radius) - clusters_.begin());
  const int centre = clusters_[widest].farthest;
  const float centreValue = x_[centre];
  std::vector<Run> moving;
  for (size_t j = 0; j < clusters_.size(); ++j) {
    const Cluster& c = clusters_[j];
    const float quarter = 0.25f * squared(c.value, centreValue);
    // With equal values no member can be strictly nearer to the new centre, and neither branch
    // below would apply.
    if (!(c.radius > quarter) || c.value == centreValue) continue;
    const auto moves = [&](int n) {
      const float own = squared(sorted_->value(n), c.value);
      return (own > quarter) & (squared(sorted_->value(n), centreValue) < own);
    };
    const auto positions = std::views::iota(c.begin, c.end);
    if (centreValue > c.value) {
      // Movers sit at the upper end here, at the lower end in the other branch. For values 0, 4,
      // 6, 10 with seed 0 and centre 10, the quarter is 25; 6 and 10 move, giving positions 2 to
      // 4, end excluded.
      const int begin = *std::ranges::partition_point(positions, [&](int n) { return !moves(n); });
      if (begin < c.end) moving.push_back({int(j), begin, c.end});
    } else {
      const int end = *std::ranges::partition_point(positions, moves);
      if (end > c.begin) moving.push_back({int(j), c.begin, end});
    }
  }
  // Sorted as a copy because moving must keep cluster order, the order in which the walk would
  // append these members.
  std::vector<Run> byPosition = moving;
  std::ranges::sort(byPosition, {}, &Run::begin);
  for (size_t n = 1; n < byPosition.size(); ++n) {
    // A gap or overlap means the new cluster could not be stored as one range. No cluster has been
    // touched yet, so the caller can still switch methods.
    if (byPosition[n - 1].end != byPosition[n].begin) return false;
  }
  if (byPosition.empty()) return false;
  for (const Run& run : moving) {
    Cluster& c = clusters_[size_t(run.origin)];
    // A seed never moves, so a piece starting at the cluster's begin is a proper lower end and
    // some members always remain. These updates finish before push_back, which may reallocate
    // clusters_ and invalidate c.
    if (run.begin == c.begin) {
      c.begin = run.end;
    } else {
      c.end = run.begin;
    }
    updateFarthest(c);
  }
  clusters_.push_back(
      {byPosition.front().begin, byPosition.back().end, centre, centreValue, 0, centre, std::move(moving)});
  updateFarthest(clusters_.back());
  // Searched afresh, since the cluster that was widest has just lost members.
  largest_ = std::ranges::max_element(clusters_, {}, &Cluster::radius)->radius;
  return true;
}

void FigtreeKCenterLine::write(int* clusterIndex, int* numPoints, float* clusterCenters,
                               float* clusterRadii) const {
  for (size_t c = 0; c < clusters_.size(); ++c) {
    const Cluster& cluster = clusters_[c];
    double sum = 0;
    for (int n = cluster.begin; n < cluster.end; ++n) {
      if (clusterIndex) clusterIndex[sorted_->source(n)] = static_cast<int>(c);
      // Values are rebuilt from the sorted keys, so the sum reads memory in order instead of
      // jumping through x_.
      sum += sorted_->value(n);
    }
    if (numPoints) numPoints[c] = cluster.end - cluster.begin;
    if (clusterRadii) clusterRadii[c] = std::sqrt(cluster.radius);
    if (clusterCenters) clusterCenters[c] = static_cast<float>(sum / double(cluster.end - cluster.begin));
  }
}
