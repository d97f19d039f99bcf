// The Gauss transform's entry, its direct sums, the choice of the IFGT's
// parameters and the automatic choice of a method.

#include "extraction/figtree.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "extraction/FigtreeArgCheck.h"
#include "extraction/FigtreeKCenter.h"
#include "extraction/FigtreeKCenterLine.h"
#include "extraction/FigtreeKdTree.h"
#include "extraction/FigtreeLine.h"
#include "platform/foundation/Log.h"

namespace {

// Stays squared because the kernel's exponent and the reach tests use squares; distanceOf takes
// the root where a true distance is needed.
float squaredDistance(const float* a, const float* b, int d) {
  float sum = 0;
  for (int k = 0; k < d; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return sum;
}

// The radius beyond which a source's kernel is below epsilon.
float cutoffRadius(float h, float epsilon) {
  // Solves exp(-r²/h²) = epsilon for r. With h = 0.5 and epsilon = 0.01, ln 100 is about 4.605 and
  // its root 2.146, so r is about 1.07.
  return h * std::sqrt(std::log(1 / epsilon));
}

// The first p whose bound is at most epsilon for sources within rx, the peak
// capped at `cap`; 101 (with its bound) when none below it is.
void truncationFor(float h, float epsilon, float rx, float cap, int& p, float& bound) {
  // The bound for p terms is (2·rx·m/h²)^p / p! · exp(-(rx-m)²/h²), where m is the target distance
  // at which this peaks. Setting the derivative to zero gives m = (rx + sqrt(rx² + 2p·h²)) / 2.
  // Example with rx = 0.5, h = 1 and a large cap: p = 1 gives m = 1 and a bound of 0.779, p = 2
  // gives m = 1.28 and 0.446, so epsilon = 0.5 ends with p = 2.
  const float h2 = h * h;
  for (p = 1;; ++p) {
    const float m = std::min((rx + std::sqrt(rx * rx + 2 * float(p) * h2)) / 2, cap);
    double power = 1;
    // Dividing by t inside the loop builds the power and the factorial together, so neither grows
    // large by itself.
    for (int t = 1; t <= p; ++t) power = static_cast<float>(power * (2 * double(rx) * m / h2) / t);
    bound = static_cast<float>(power * std::exp(-(rx - m) * (rx - m) / h2));
    // With rx = 0 the power is 0 and the loop ends at p = 1. Reaching the maximum ends it too, so
    // a caller must compare the bound with epsilon before relying on p.
    if (bound <= epsilon || p >= FIGTREE_MAX_TRUNCATION) return;
  }
}

// The finished line is passed as an argument and not as the format, so braces inside it are not
// interpreted. Callers build the string even when verbose is 0.
void logVerbose(int verbose, const std::string& line) {
  if (verbose) plat::logInfo("{}", line);
}

// One source's share of a cluster's truncation error at distance rho, per
// unit of weight.
double clusterTermBound(int p, double rho, double h2, double cap) {
  // The same formula as in truncationFor, but in double, for one distance rho instead of the whole
  // cluster's radius and for a given p instead of a search.
  const double m = std::min((rho + std::sqrt(rho * rho + 2 * p * h2)) / 2, cap);
  double power = 1;
  for (int t = 1; t <= p; ++t) power *= 2 * rho * m / h2 / t;
  return power * std::exp(-(rho - m) * (rho - m) / h2);
}

// A cluster's members' weights gathered by distance, with the nearest and
// farthest distance in each bin.
class DistanceBins {
 public:
  // scale_ is the number of bins per unit of distance. A cluster of radius zero gets scale 0,
  // which avoids a division by zero and puts its members in the first bin.
  explicit DistanceBins(double farthest) : scale_(farthest > 0 ? kBins / farthest : 0) {}

  void add(double rho, double weight) {
    // A distance at the upper end would index one past the last bin, so it is clamped: with
    // farthest = 2 the scale is 64, rho = 0.5 falls in bin 32, and rho = 2 gives 128, stored in
    // bin 127. The bounds stay right after clamping because the bin records the real distances it
    // received.
    Bin& bin = bins_[size_t(std::min(int(rho * scale_), kBins - 1))];
    bin.weight += weight;
    bin.nearest = std::min(bin.nearest, rho);
    bin.farthest = std::max(bin.farthest, rho);
  }

  // Lower and upper bounds of the weighted error sum for truncation p, with
  // `merged` neighbouring bins taken as one (wider bounds, fewer terms).
  std::pair<double, double> bracket(int p, double h2, double cap, int merged) const {
    // Placing a bin's whole weight at its nearest member gives the lower bound and at its farthest
    // the upper one. This holds only while the term grows with distance and no weight is negative;
    // the caller must check both.
    double low = 0;
    double high = 0;
    for (int first = 0; first < kBins; first += merged) {
      // A fresh group has weight 0, nearest at infinity and farthest 0, so merging an empty bin
      // into it changes nothing.
      Bin group;
      for (int b = first; b < std::min(first + merged, kBins); ++b) {
        const Bin& bin = bins_[size_t(b)];
        group.weight += bin.weight;
        group.nearest = std::min(group.nearest, bin.nearest);
        group.farthest = std::max(group.farthest, bin.farthest);
      }
      // An empty group still has an infinite nearest distance, whose term would be infinity times
      // zero, and the resulting NaN would spoil both sums.
      if (!(group.weight > 0)) continue;
      low += group.weight * clusterTermBound(p, group.nearest, h2, cap);
      high += group.weight * clusterTermBound(p, group.farthest, h2, cap);
    }
    return {low, high};
  }

  // Bins merged for a first, cheap bracket.
  static constexpr int kCoarse = 16;

 private:
  // A multiple of kCoarse, so the coarse bracket has 128 / 16 = 8 groups of equal size.
  static constexpr int kBins = 128;
  double scale_;
  struct Bin {
    double weight = 0;
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = 0;
  };
  std::array<Bin, kBins> bins_{};
};

}  // namespace

// Sums over every source for every target without any cutoff, so the work grows with N · M. It
// handles one set of N weights; figtree calls it once per set. Points are stored one after
// another, d floats each. A rejected argument returns -1 before g is written.
int figtreeEvaluateDirect(int d, int N, int M, const float* x, float h, const float* q, const float* y,
                          float* g) {
  FigtreeArgCheck check("figtreeEvaluateDirect");
  check.positive("d", d).positive("N", N).positive("M", M).pointer("x", x).positive("h", h);
  check.pointer("q", q).pointer("y", y).pointer("g", g);
  if (!check.ok()) return -1;
  const float h2 = h * h;
  for (int j = 0; j < M; ++j) {
    float sum = 0;
    for (int i = 0; i < N; ++i) {
      // The index products are formed in size_t because j · d or i · d could overflow an int for
      // large inputs.
      sum += q[i] * std::exp(-squaredDistance(y + size_t(j) * size_t(d), x + size_t(i) * size_t(d), d) / h2);
    }
    g[j] = sum;
  }
  return 0;
}

// Like the direct sum, but a k-d tree supplies the sources within the cutoff radius of each
// target. A source left out has a kernel below epsilon, so the sum loses less than about epsilon
// times the total of the absolute weights.
int figtreeEvaluateDirectTreeUnordered(int d, int N, int M, const float* x, float h, const float* q,
                                       const float* y, float epsilon, float* g) {
  FigtreeArgCheck check("figtreeEvaluateDirectTreeUnordered");
  check.positive("d", d).positive("N", N).positive("M", M).pointer("x", x).positive("h", h);
  check.pointer("q", q).pointer("y", y).positive("epsilon", epsilon).pointer("g", g);
  if (!check.ok()) return -1;
  const FigtreeKdTree tree(x, N, d);
  const float radius = cutoffRadius(h, epsilon);
  const float h2 = h * h;
  // Room for N hits, the case where every source lies within the radius; both buffers are reused
  // from target to target.
  std::vector<int> hits(static_cast<size_t>(N));
  std::vector<float> distances(static_cast<size_t>(N));
  for (int j = 0; j < M; ++j) {
    const int found = tree.annkFRSearchDirect(y + size_t(j) * size_t(d), N, hits.data(), distances.data(),
                                              radius * radius, 0);
    float sum = 0;
    // The distances go into the exponent as they are because they are already squared, like the
    // radius given to the search. The count is limited to N, the size of the buffers.
    for (int i = 0; i < std::min(found, N); ++i)
      sum += q[hits[size_t(i)]] * std::exp(-distances[size_t(i)] / h2);
    g[j] = sum;
  }
  return 0;
}

// With update equal to 1 the box already in mins and maxs is widened, so it must hold valid
// values; any other value restarts it from the first point. boundsOf uses both modes to cover
// sources and targets with one box.
int figtreeCalcMinMax(int d, int n, const float* x, float* mins, float* maxs, int update) {
  FigtreeArgCheck check("figtreeCalcMinMax");
  check.positive("d", d).positive("n", n).pointer("x", x).pointer("mins", mins).pointer("maxs", maxs);
  if (!check.ok()) return -1;
  if (update != 1) {
    std::copy_n(x, d, mins);
    std::copy_n(x, d, maxs);
  }
  if (d == 1) {
    // Independent lanes keep the comparisons from waiting on each other.
    constexpr int kLanes = 8;
    std::array<float, kLanes> low;
    std::array<float, kLanes> high;
    // Every lane starts from the current bounds, so an update keeps the old box and a lane that
    // sees no point cannot disturb the result. For n = 19 two blocks cover 16 points and the last
    // three go through lane 0; for n below 8 lane 0 does all the work.
    low.fill(mins[0]);
    high.fill(maxs[0]);
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
      for (int l = 0; l < kLanes; ++l) {
        low[size_t(l)] = std::min(low[size_t(l)], x[i + l]);
        high[size_t(l)] = std::max(high[size_t(l)], x[i + l]);
      }
    }
    for (; i < n; ++i) {
      low[0] = std::min(low[0], x[i]);
      high[0] = std::max(high[0], x[i]);
    }
    mins[0] = *std::min_element(low.begin(), low.end());
    maxs[0] = *std::max_element(high.begin(), high.end());
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < d; ++k) {
      mins[k] = std::min(mins[k], x[size_t(i) * size_t(d) + size_t(k)]);
      maxs[k] = std::max(maxs[k], x[size_t(i) * size_t(d) + size_t(k)]);
    }
  }
  return 0;
}

// Gives the longest side of the box, not its diagonal; the parameter choosers multiply it by
// sqrt(d) to bound the diagonal.
int figtreeCalcMaxRange(int d, const float* mins, const float* maxs, float* maxRange) {
  FigtreeArgCheck check("figtreeCalcMaxRange");
  check.positive("d", d).pointer("mins", mins).pointer("maxs", maxs).pointer("maxRange", maxRange);
  if (!check.ok()) return -1;
  *maxRange = 0;
  for (int k = 0; k < d; ++k) *maxRange = std::max(*maxRange, maxs[k] - mins[k]);
  return 0;
}

int figtreeChooseTruncationNumber(int d, float h, float epsilon, float rx, float maxRange, int* pMax,
                                  float* errorBound) {
  FigtreeArgCheck check("figtreeChooseTruncationNumber");
  check.positive("d", d).positive("h", h).positive("epsilon", epsilon).notNegative("rx", rx);
  check.positive("maxRange", maxRange).pointer("pMax", pMax);
  if (!check.ok()) return -1;
  // No two points in the box are farther apart than sqrt(d) · maxRange, so a larger cutoff would
  // gain nothing. With d = 4 and maxRange = 1 the radius is at most 2.
  const float r = std::min(std::sqrt(float(d)) * maxRange, cutoffRadius(h, epsilon));
  float bound = 0;
  // The cap is r + rx because a target farther than that from a centre cannot be within r of a
  // source that is within rx of the centre.
  truncationFor(h, epsilon, rx, r + rx, *pMax, bound);
  if (errorBound) *errorBound = bound;
  return 0;
}

namespace {

// The clusterings below may share one sort of points on a line.
std::shared_ptr<const FigtreeLineOrder> lineOrderOf(int d, int N, const float* x) {
  // The arguments are tested here because this runs before the clusterings check them; a null
  // result means there is no shared order.
  return d == 1 && N > 0 && x ? FigtreeLineOrder::of(N, x) : nullptr;
}

int kCenterClustering(int d, int N, const float* x, int kMax, int* K, float* rx, int* clusterIndex,
                      float* clusterCenters, int* numPoints, float* clusterRadii, FigtreeRandom& random,
                      std::shared_ptr<const FigtreeLineOrder> lineOrder) {
  FigtreeArgCheck check("figtreeKCenterClustering");
  check.positive("d", d).positive("N", N).pointer("x", x).positive("kMax", kMax).pointer("K", K);
  check.pointer("rx", rx).pointer("clusterIndex", clusterIndex).pointer("clusterCenters", clusterCenters);
  check.pointer("numPoints", numPoints).pointer("clusterRadii", clusterRadii);
  if (!check.ok()) return -1;
  // The state starts with one cluster and each successful addCluster adds another, until it
  // refuses. K can therefore come back smaller than kMax, and the output arrays are written once,
  // from the final state.
  FigtreeKCenter state(d, N, x, kMax, random, std::move(lineOrder));
  while (state.addCluster()) {
  }
  *K = state.clusters();
  *rx = state.largestRadius();
  state.write(clusterIndex, numPoints, clusterCenters, clusterRadii);
  return 0;
}

int chooseParametersNonUniform(int d, int N, const float* x, float h, float epsilon, int kLimit,
                               float maxRange, int* K, int* pMax, float* r, float* errorBound,
                               FigtreeRandom& random, std::shared_ptr<const FigtreeLineOrder> lineOrder) {
  FigtreeArgCheck check("figtreeChooseParametersNonUniform");
  check.positive("d", d).positive("N", N).pointer("x", x).positive("h", h).positive("epsilon", epsilon);
  check.positive("kLimit", kLimit).positive("maxRange", maxRange);
  if (!check.ok()) return -1;
  const float radius = std::min(std::sqrt(float(d)) * maxRange, cutoffRadius(h, epsilon));
  // One clustering is grown step by step, and each k is costed with the radius it really has, so
  // trying a further k costs one more cluster and not a new clustering.
  FigtreeKCenter state(d, N, x, kLimit, random, std::move(lineOrder));
  float bestCost = std::numeric_limits<float>::infinity();
  int bestK = 1;
  int bestP = FIGTREE_MAX_TRUNCATION;
  // A value above epsilon means that no k has met the bound yet; the code after the loop tests for
  // it.
  float bestBound = epsilon + 1;
  for (int k = 1;; ++k) {
    const float rx = state.largestRadius();
    // Estimates how many clusters lie within a target's reach as (radius / rx)^d, but never more
    // than k. With d = 2, radius = 1 and rx = 0.25 this is 16, cut to 10 when k = 10. A radius rx
    // of zero gives infinity and so k.
    const float nk = std::min(std::pow(radius / rx, float(d)), float(k));
    int p = 0;
    float bound = 0;
    truncationFor(h, epsilon, rx, radius + rx, p, bound);
    const float base = float(d) * std::log(float(k)) + float(d) * float(k);
    // The last factor is the number of terms in an expansion of degree below p. For d = 2 and p =
    // 3 it is C(4, 2) = 6; with k = 10 and nk = 10 the cost is 2 · ln 10 + 20 + 11 · 6, about
    // 90.6.
    const float cost = base + (nk + 1) * figtreeNchoosek(d + p - 1, d);
    if (bound <= epsilon && cost < bestCost) {
      bestCost = cost;
      bestK = k;
      bestP = p;
      bestBound = bound;
    }
    // The cost this k would have with p one lower. The search stops when even that is more than
    // twice the best, when p is already 1, or when the radius is zero and more clusters cannot
    // shrink it. Until some k meets the bound the best cost is infinite, so the cost tests cannot
    // end the search.
    const float lowerCost = base + (nk + 1) * figtreeNchoosek(d + p - 2, d);
    if (p == 1 || !(rx > 0) || lowerCost > 2 * bestCost || cost > 2 * bestCost) break;
    // The limit is tested first, so no cluster beyond kLimit is added.
    if (k >= kLimit || !state.addCluster()) break;
  }
  // If no k met epsilon, the result is kLimit clusters, the largest truncation and a bound of
  // epsilon + 1, still with status 0. The caller has to look at the bound. Null outputs are
  // skipped.
  if (K) *K = bestBound > epsilon ? kLimit : bestK;
  if (pMax) *pMax = bestP;
  if (r) *r = radius;
  if (errorBound) *errorBound = bestBound;
  return 0;
}

}  // namespace

// Runs without a shared line order. makeClustering calls the internal form instead, so that the
// parameter choice and the clustering use one sort.
int figtreeKCenterClustering(int d, int N, const float* x, int kMax, int* K, float* rx, int* clusterIndex,
                             float* clusterCenters, int* numPoints, float* clusterRadii,
                             FigtreeRandom& random) {
  return kCenterClustering(d, N, x, kMax, K, rx, clusterIndex, clusterCenters, numPoints, clusterRadii,
                           random, nullptr);
}

int figtreeChooseParametersNonUniform(int d, int N, const float* x, float h, float epsilon, int kLimit,
                                      float maxRange, int* K, int* pMax, float* r, float* errorBound,
                                      FigtreeRandom& random) {
  return chooseParametersNonUniform(d, N, x, h, epsilon, kLimit, maxRange, K, pMax, r, errorBound, random,
                                    nullptr);
}

// Looks at no points: it models k equal clusters filling the box and tries every k up to kLimit,
// so its cost depends on kLimit and not on N.
int figtreeChooseParametersUniform(int d, float h, float epsilon, float maxRange, int kLimit, int* K,
                                   int* pMax, float* r, float* errorBound) {
  FigtreeArgCheck check("figtreeChooseParametersUniform");
  check.positive("d", d).positive("h", h).positive("maxRange", maxRange).positive("epsilon", epsilon);
  check.positive("kLimit", kLimit);
  if (!check.ok()) return -1;
  const float radius = std::min(std::sqrt(float(d)) * maxRange, cutoffRadius(h, epsilon));
  float bestCost = std::numeric_limits<float>::infinity();
  int bestK = 1;
  int bestP = FIGTREE_MAX_TRUNCATION;
  float bestBound = epsilon + 1;
  for (int k = 1; k <= kLimit; ++k) {
    // Splitting a box of side maxRange into k equal cells shrinks the side by k^(-1/d). With
    // maxRange = 1, d = 2 and k = 16 the modelled radius is 0.25.
    const float rx = static_cast<float>(double(maxRange) * std::pow(double(k), -1.0 / d));
    const float nk = std::min(std::pow(radius / rx, float(d)), float(k));
    int p = 0;
    float bound = 0;
    truncationFor(h, epsilon, rx, radius + rx, p, bound);
    const float cost = std::log(float(k)) + float(k) + (nk + 1) * figtreeNchoosek(d + p - 1, d);
    if (cost < bestCost) {
      bestCost = cost;
      bestK = k;
      bestP = p;
      bestBound = bound;
    }
  }
  if (K) *K = bestBound > epsilon ? kLimit : bestK;
  if (pMax) *pMax = bestP;
  if (r) *r = radius;
  if (errorBound) *errorBound = bestBound;
  return 0;
}

// Finds for each cluster the smallest p from 1 to pMax whose weight-averaged error bound is at
// most epsilon; pMax is the answer when no smaller p will do. Membership is taken from
// clusterIndex, whose entries must lie in 0 … K-1 because they index the arrays here directly.
int figtreeClusterTruncationNumbers(int d, int N, const float* x, float h, const float* q, int pMax, int K,
                                    const int* clusterIndex, const int* numPoints, float epsilon, float r,
                                    const float* clusterCenters, const float* clusterRadii, int* out) {
  FigtreeArgCheck check("figtreeClusterTruncationNumbers");
  check.positive("d", d).positive("N", N).pointer("x", x).positive("h", h).pointer("q", q);
  check.positive("pMax", pMax).positive("K", K).pointer("clusterIndex", clusterIndex);
  check.pointer("numPoints", numPoints).positive("epsilon", epsilon).notNegative("r", r);
  check.pointer("clusterCenters", clusterCenters).pointer("clusterRadii", clusterRadii).pointer("out", out);
  if (!check.ok()) return -1;
  // One pass gathers each cluster's weight and farthest source, and its
  // weights binned by distance (a source lies within twice the radius).
  const auto distanceOf = [&](int i) {
    const auto k = size_t(clusterIndex[i]);
    return std::sqrt(squaredDistance(x + size_t(i) * size_t(d), clusterCenters + k * size_t(d), d));
  };
  std::vector<double> totals(static_cast<size_t>(K), 0);
  std::vector<float> farthest(static_cast<size_t>(K), 0);
  std::vector<bool> negative(static_cast<size_t>(K), false);
  std::vector<int> counts(static_cast<size_t>(K), 0);
  std::vector<DistanceBins> bins;
  bins.reserve(size_t(K));
  for (int k = 0; k < K; ++k) bins.emplace_back(2 * double(clusterRadii[k]));
  for (int i = 0; i < N; ++i) {
    const auto k = size_t(clusterIndex[i]);
    ++counts[k];
    const float rho = distanceOf(i);
    totals[k] += q[i];
    farthest[k] = std::max(farthest[k], rho);
    // With mixed signs a bin's weight no longer bounds its members' share, so such a cluster is
    // later summed member by member.
    if (q[i] < 0) negative[k] = true;
    bins[k].add(rho, q[i]);
  }
  const double h2 = double(h) * h;
  for (int k = 0; k < K; ++k) {
    if (counts[size_t(k)] == 0) {
      // An empty cluster gets the smallest truncation, which also avoids dividing by its total
      // weight of zero.
      out[k] = 1;
      continue;
    }
    const double cap = double(clusterRadii[k]) + r;
    const double total = totals[size_t(k)];
    // Weighs each member's term by its share of the cluster's weight and stops once the sum passes
    // epsilon. Every call scans all N sources, which is why the bins are tried first.
    const auto exactlyExceeds = [&](int p) {
      double sum = 0;
      for (int i = 0; i < N; ++i) {
        if (clusterIndex[i] != k) continue;
        sum += q[i] / total * clusterTermBound(p, distanceOf(i), h2, cap);
        if (sum > epsilon) return true;
      }
      return false;
    };
    // Up to the cap the term grows with the distance, so the bins bracket the
    // sum; only a bracket around epsilon needs every member. Beyond the cap
    // the term may fall again.
    const bool bracketed = total > 0 && !negative[size_t(k)] && double(farthest[size_t(k)]) <= cap;
    // Tries 8 coarse groups, then the 128 single bins, then the exact sum, and returns as soon as
    // one bracket lies wholly on one side of epsilon. The margins of 1e-9 leave near ties to the
    // exact sum, so rounding in the bins cannot decide them.
    const auto exceeds = [&](int p) {
      for (int merged : {DistanceBins::kCoarse, 1}) {
        if (!bracketed) break;
        const auto [low, high] = bins[size_t(k)].bracket(p, h2, cap, merged);
        if (high / total < double(epsilon) * (1 - 1e-9)) return false;
        if (low / total > double(epsilon) * (1 + 1e-9)) return true;
      }
      return exactlyExceeds(p);
    };
    // Halving relies on larger p staying within epsilon once some p does. With pMax = 10 and 8 the
    // first that suffices: 5 fails, so lo = 6; 8 passes, so hi = 8; 7 fails, so lo = 8 and the
    // search ends.
    int lo = 1;
    int hi = pMax;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (exceeds(mid)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    out[k] = lo;
  }
  return 0;
}

namespace {

// The number of random targets that stand for all M in the cost estimates. The averages in
// figtreeChooseMethodByCost divide by a literal 50.0, which must change together with this.
constexpr int kProbes = 50;

// The chooser's view of one clustering, kept when the IFGT may be chosen.
struct Clustering {
  int K = 0;
  // First the parameter choice's value, then replaced by the one computed from the clustering's
  // real largest radius.
  int pMax = 0;
  float r = 0;
  // The largest radius of a cluster in the finished clustering, whereas r is the cutoff radius
  // around a target.
  float rx = 0;
  float bound = 0;
  std::vector<int> clusterIndex;
  std::vector<float> centres;
  std::vector<int> numPoints;
  std::vector<float> radii;
};

// The order matters: the first call starts the box from the sources and the second widens it by
// the targets. The chain stops at the first failure.
bool boundsOf(int d, int N, int M, const float* x, const float* y, float& maxRange) {
  std::vector<float> mins(static_cast<size_t>(d));
  std::vector<float> maxs(static_cast<size_t>(d));
  return figtreeCalcMinMax(d, N, x, mins.data(), maxs.data(), 0) == 0 &&
         figtreeCalcMinMax(d, M, y, mins.data(), maxs.data(), 1) == 0 &&
         figtreeCalcMaxRange(d, mins.data(), maxs.data(), &maxRange) == 0;
}

const char* paramName(int method) {
  return method == FIGTREE_PARAM_NON_UNIFORM ? "Non" : "";
}

// K, pMax and r for `kLimit` clusters at most, then the clustering with K and
// its truncation number. −1 when a step fails.
int makeClustering(int d, int N, const float* x, float h, float epsilon, int kLimit, float maxRange,
                   int paramMethod, int verbose, FigtreeRandom& random, Clustering& out) {
  const auto lineOrder = lineOrderOf(d, N, x);
  int status = paramMethod == FIGTREE_PARAM_NON_UNIFORM
                   ? chooseParametersNonUniform(d, N, x, h, epsilon, kLimit, maxRange, &out.K, &out.pMax,
                                                &out.r, nullptr, random, lineOrder)
                   : figtreeChooseParametersUniform(d, h, epsilon, maxRange, kLimit, &out.K, &out.pMax,
                                                    &out.r, nullptr);
  if (status != 0) {
    plat::logError("figtree: figtreeChooseParameters{}Uniform() failed.", paramName(paramMethod));
    return -1;
  }
  logVerbose(verbose, fmt::format("figtreeChooseParameters{}Uniform() chose p={}, k={}.",
                                  paramName(paramMethod), out.pMax, out.K));
  // Sized for the chosen K. The clustering may make fewer clusters and lower out.K, so the arrays
  // can be longer than K entries.
  out.clusterIndex.assign(size_t(N), 0);
  out.centres.assign(size_t(out.K) * size_t(d), 0);
  out.numPoints.assign(size_t(out.K), 0);
  out.radii.assign(size_t(out.K), 0);
  // out.K goes in by value as the limit and comes back through the pointer as the number of
  // clusters made.
  if (kCenterClustering(d, N, x, out.K, &out.K, &out.rx, out.clusterIndex.data(), out.centres.data(),
                        out.numPoints.data(), out.radii.data(), random, lineOrder) != 0) {
    plat::logError("figtree: figtreeKCenterClustering() failed.");
    return -1;
  }
  out.bound = epsilon + 1;
  // The earlier p came from a modelled radius or from the search over k, so p and its bound are
  // worked out again from the radius this clustering reached.
  if (figtreeChooseTruncationNumber(d, h, epsilon, out.rx, maxRange, &out.pMax, &out.bound) != 0) {
    plat::logError("figtreeChooseTruncatoinNumber() failed.");
    return -1;
  }
  return 0;
}

// The first `count` entries of a uniform shuffle of 0 … n−1, drawn by a
// partial Fisher-Yates pass; the few entries it moves sit in a small
// open-addressed table instead of an array of all n.
std::vector<int> shuffledPrefix(int n, int count, FigtreeRandom& random) {
  // A power of two, so that a mask can replace the modulo. Each step stores at most two entries,
  // so the table is at most half full and a probe always meets a free slot: count = 100 gives 512
  // slots for at most 200 entries.
  size_t capacity = 16;
  while (capacity < 4 * size_t(count)) capacity *= 2;
  std::vector<std::pair<int, int>> moved(capacity, {-1, 0});
  // Returns the entry for an index or the free slot where it belongs, so the same call serves
  // reading and writing. The key -1 marks a free slot, as indices are never negative.
  const auto slot = [&](int index) -> std::pair<int, int>& {
    size_t at = (uint32_t(index) * 2654435761u) & (capacity - 1);
    while (moved[at].first != -1 && moved[at].first != index) at = (at + 1) & (capacity - 1);
    return moved[at];
  };
  // An index missing from the table was never moved and still holds its own value.
  const auto at = [&](int index) {
    const auto& entry = slot(index);
    return entry.first == index ? entry.second : index;
  };
  for (int i = 0; i < count && i + 1 < n; ++i) {
    std::uniform_int_distribution<int> pick(i, n - 1);
    const int j = pick(random);
    // Both values are read before either is written, or the swap would lose one. With n = 5 and
    // count = 2, picking 3 twice first swaps places 0 and 3, then places 1 and 3, and the prefix
    // is 3, 0.
    const int atI = at(i);
    const int atJ = at(j);
    slot(i) = {i, atJ};
    slot(j) = {j, atI};
  }
  std::vector<int> prefix(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) prefix[size_t(i)] = at(i);
  return prefix;
}

// Gives an index in 0 … M-1, so M must be positive. Draws are independent, and the same target may
// come up twice.
int probeTarget(int M, FigtreeRandom& random) {
  return static_cast<int>((random() >> 1) % uint32_t(M));
}

// The number of sample points within the squared radius of each probe, summed;
// the count a tree search makes, from the sorted sample: squared differences
// fall up to the probe and rise beyond it.
int64_t neighboursOnALine(std::vector<float> sample, const std::array<const float*, kProbes>& probes,
                          float squaredRadius) {
  // Sorts this function's own copy; the caller's sample stays aligned in its drawn order for a
  // tree that may be built later.
  std::sort(sample.begin(), sample.end());
  int64_t found = 0;
  for (const float* probe : probes) {
    const float at = *probe;
    const auto within = [&](float v) { return (at - v) * (at - v) <= squaredRadius; };
    // Splits the sample at the probe so that each half can be searched by halving. For the sample
    // 1, 2, 4, 7, probe 3 and squared radius 1, middle is at 4, first at 2 and last at 7, which
    // counts two points.
    const auto middle = std::lower_bound(sample.begin(), sample.end(), at);
    const auto first = std::partition_point(sample.begin(), middle, [&](float v) { return !within(v); });
    const auto last = std::partition_point(middle, sample.end(), within);
    found += last - first;
  }
  return found;
}

}  // namespace

// Estimates the work of the four methods from a sample of the sources and random targets, and
// picks the cheapest. A cost of -1 means the method was not costed and cannot be chosen. The
// outputs method, costs and clusterData may each be null.
int figtreeChooseMethodByCost(int d, int N, int M, int W, const float* x, float h, const float* y,
                              float epsilon, int ifgtParamMethod, int verbose, int* method, float* costs,
                              FigtreeClusterData* clusterData, FigtreeRandom& random) {
  FigtreeArgCheck check("figtreeChooseMethodByCost");
  check.positive("d", d).positive("N", N).positive("M", M).positive("W", W).pointer("x", x).positive("h", h);
  check.pointer("y", y).positive("epsilon", epsilon);
  if (!check.ok()) return -1;

  // About N^0.75 points, but at least 100 or all N if there are fewer: N = 10000 gives 1000, N =
  // 200 gives 100 and N = 50 gives 50.
  const int sampleCount = std::max(std::min(N, 100), static_cast<int>(std::pow(double(N), 0.75)));
  const std::vector<int> order = shuffledPrefix(N, sampleCount, random);
  std::vector<float> sample(static_cast<size_t>(sampleCount) * size_t(d));
  for (int i = 0; i < sampleCount; ++i) {
    std::copy_n(x + size_t(order[size_t(i)]) * size_t(d), d, &sample[size_t(i) * size_t(d)]);
  }
  // Computed in double because N · M can exceed the range of an int.
  const double directCost = double(W) * (double(N) * M * (3 * d + 31) + 1);
  const float cutoff = cutoffRadius(h, epsilon);
  std::array<const float*, kProbes> probes{};
  for (const float*& probe : probes) probe = y + size_t(probeTarget(M, random)) * size_t(d);
  // The tree over the sample and its searches' costs are needed only where
  // the direct tree sum could be the cheapest; the neighbour counts alone
  // bound its cost from below, and on a line they come from the sorted
  // sample.
  std::unique_ptr<FigtreeKdTree> sampleTree;
  std::array<int64_t, kProbes> probeCosts{};
  // Builds the tree and fills probeCosts as a side effect. In more than one dimension it runs at
  // once for the neighbour count; on a line it waits until sampleVisits needs it.
  const auto searchSample = [&] {
    sampleTree = std::make_unique<FigtreeKdTree>(sample.data(), sampleCount, d);
    double found = 0;
    for (int i = 0; i < kProbes; ++i) {
      found += sampleTree->annkFRSearchCounted(probes[size_t(i)], 0, nullptr, nullptr, &probeCosts[size_t(i)],
                                               cutoff * cutoff, 0);
    }
    return found;
  };
  double neighbours = d == 1 ? double(neighboursOnALine(sample, probes, cutoff * cutoff)) : searchSample();
  neighbours /= 50.0;
  const auto sampleVisits = [&] {
    if (!sampleTree) searchSample();
    double visits = 0;
    for (int64_t cost : probeCosts) visits += double(cost);
    return visits / 50.0;
  };

  double ifgtCost = -1;
  double ifgtTreeCost = -1;
  Clustering clustering;
  bool keepClustering = false;
  // Twice the number of sources expected within a target's cutoff, scaled up from the sample: N =
  // 10000, 1000 samples and 3.5 neighbours give 2 · 10 · 3.5 = 70. If this comes to 0, the IFGT
  // methods are left out.
  const int kLimit = std::min(static_cast<int>(2 * (double(N) / sampleCount) * neighbours), N);
  if (kLimit >= 1) {
    float maxRange = 0;
    if (!boundsOf(d, N, M, x, y, maxRange)) return -1;
    if (makeClustering(d, N, x, h, epsilon, kLimit, maxRange, ifgtParamMethod, verbose, random, clustering) !=
        0) {
      return -1;
    }
    logVerbose(verbose,
               fmt::format("Eval IFGT(h= {:3.2e}, pMax= {}, K= {}, r= {:3.2e}, rx= {:3.2e}, epsilon= "
                           "{:3.2e}, bound = {:3.2e})",
                           h, clustering.pMax, clustering.K, clustering.r, clustering.rx, epsilon,
                           clustering.bound));
    const float terms = figtreeNchoosek(d + clustering.pMax - 1, d);
    // The number of terms is later stored as an int, so it must stay below 2^31; beyond that, or
    // if the bound misses epsilon, neither IFGT method is considered.
    if (clustering.bound <= epsilon && terms < 2147483648.0f) {
      keepClustering = true;
      const double P = terms;
      const int K = clustering.K;
      double distanceCost = 0;
      double pairs = 0;
      for (int i = 0; i < kProbes; ++i) {
        const float* target = y + size_t(probeTarget(M, random)) * size_t(d);
        for (int k = 0; k < K; ++k) {
          // A target farther from the centre than the cutoff plus the cluster's radius has no
          // member within its cutoff. Both sides stay squared to spare a root.
          const float reach =
              (clustering.r + clustering.radii[size_t(k)]) * (clustering.r + clustering.radii[size_t(k)]);
          float sum = 0;
          for (int c = 0; c < d; ++c) {
            const float diff = target[c] - clustering.centres[size_t(k) * size_t(d) + size_t(c)];
            sum += diff * diff;
            distanceCost += 3;
            // Leaving early makes distanceCost count the dimensions actually examined, not d for
            // every centre.
            if (sum > reach) break;
          }
          pairs += sum <= reach;
        }
      }
      distanceCost /= 50.0;
      pairs /= 50.0;
      // The work that does not depend on the targets, common to both IFGT methods. With N = 1000,
      // d = 2, W = 1, P = 6 and K = 10 it is 1000 · 56 + 12 + 60 = 56072.
      const double shared = double(N) * (4 * d + P + (2 * P + 30) * W) + 2 * P + double(K) * W * P;
      ifgtCost = shared + 2 * K + 1 + double(M) * (distanceCost + pairs * (3 * W * P + d + P + 29));

      const FigtreeKdTree centreTree(clustering.centres.data(), K, d);
      // A tree search takes one radius for all centres, so it must use the largest cluster radius
      // to miss none; it may find more centres than the separate reaches above.
      const float maxRx = *std::max_element(clustering.radii.begin(), clustering.radii.end());
      double centres = 0;
      double centreVisits = 0;
      for (int i = 0; i < kProbes; ++i) {
        int64_t cost = 0;
        centres += centreTree.annkFRSearchCounted(y + size_t(probeTarget(M, random)) * size_t(d), 0, nullptr,
                                                  nullptr, &cost,
                                                  (clustering.r + maxRx) * (clustering.r + maxRx), 0);
        centreVisits += double(cost);
      }
      centres /= 50.0;
      centreVisits /= 50.0;
      ifgtTreeCost = shared + 4 + double(M) * (centreVisits + centres * (3 * W * P + 2 * d + P + 29));
    }
  }
  const double logN = std::log(double(N));
  const double logSample = std::log(double(sampleCount));
  const double ratio = double(N) / sampleCount;
  // Adds the tree's building, the sums over found neighbours and the nodes visited. Visits are
  // scaled by N / sampleCount and by the ratio of the logarithms; for N = 1 both logarithms are 0,
  // so the ratio is replaced by 1.
  const auto treeCostWith = [&](double visits) {
    return double(N) * d * logN +
           W * (double(M) * (31 * ratio * neighbours + (N > 1 ? logN / logSample : 1) * ratio * visits) + 7);
  };
  // Rounding is monotone: with no visits the cost is a lower bound, and a
  // method strictly cheaper than that bound keeps the tree from being chosen.
  double others = directCost;
  for (double cost : {ifgtCost, ifgtTreeCost})
    if (cost >= 0) others = std::min(others, cost);
  // The searches behind sampleVisits are run when the caller wants the costs or when the tree
  // could still win; otherwise -1 rules it out.
  const double treeCost = costs || !(treeCostWith(0) > others) ? treeCostWith(sampleVisits()) : -1;

  int best = FIGTREE_EVAL_DIRECT;
  double bestCost = directCost;
  // The strict comparison keeps the earlier candidate on a tie, so the direct sum wins over an
  // equal cost.
  const auto consider = [&](int candidate, double cost) {
    if (cost >= 0 && cost < bestCost) {
      best = candidate;
      bestCost = cost;
    }
  };
  consider(FIGTREE_EVAL_DIRECT_TREE, treeCost);
  consider(FIGTREE_EVAL_IFGT, ifgtCost);
  consider(FIGTREE_EVAL_IFGT_TREE, ifgtTreeCost);
  if (method) *method = best;
  if (costs) {
    // The order is direct, IFGT, direct tree, IFGT tree, which differs from the order of the calls
    // to consider.
    costs[0] = float(directCost);
    costs[1] = float(ifgtCost);
    costs[2] = float(treeCost);
    costs[3] = float(ifgtTreeCost);
  }
  // Filled whenever the clustering meets the bound, even if another method won. The vectors are
  // moved out, so this must come after their last use.
  if (clusterData && keepClustering) {
    clusterData->pMax = clustering.pMax;
    clusterData->pMaxTotal = static_cast<int>(figtreeNchoosek(d + clustering.pMax - 1, d));
    clusterData->K = clustering.K;
    clusterData->clusterIndex = std::move(clustering.clusterIndex);
    clusterData->clusterCenters = std::move(clustering.centres);
    clusterData->clusterRadii = std::move(clustering.radii);
    clusterData->numPoints = std::move(clustering.numPoints);
    clusterData->r = clustering.r;
    clusterData->rx = clustering.rx;
  }
  return 0;
}

namespace {

// Reuses the clustering left by the automatic choice; if there is none, it makes one here with N
// as the limit on clusters. It then settles the truncation method and hands over to the matching
// evaluator.
int evaluateIfgt(int d, int N, int M, int W, const float* x, float h, const float* q, const float* y,
                 float epsilon, float* g, int method, int paramMethod, int truncMethod, int verbose,
                 FigtreeClusterData& data, FigtreeRandom& random) {
  if (!data.filled()) {
    float maxRange = 0;
    if (!boundsOf(d, N, M, x, y, maxRange)) return -1;
    Clustering clustering;
    if (makeClustering(d, N, x, h, epsilon, N, maxRange, paramMethod, verbose, random, clustering) != 0)
      return -1;
    // A missed bound is logged but does not stop the evaluation, which goes on with the truncation
    // found.
    if (clustering.bound > epsilon) {
      logVerbose(
          verbose,
          "figtreeChooseTruncationNumber(): could not find p within limit that satisfies error bound!");
    }
    data.pMax = clustering.pMax;
    data.K = clustering.K;
    data.clusterIndex = std::move(clustering.clusterIndex);
    data.clusterCenters = std::move(clustering.centres);
    data.clusterRadii = std::move(clustering.radii);
    data.numPoints = std::move(clustering.numPoints);
    data.r = clustering.r;
    data.rx = clustering.rx;
  }
  logVerbose(verbose,
             fmt::format("Eval IFGT(h= {:3.2e}, pMax= {}, K= {}, r= {:3.2e}, rx= {:3.2e}, eps= {:3.2e})", h,
                         data.pMax, data.K, data.r, data.rx, epsilon));
  // Tested before the W > 1 case, so with pMax = 1 the cluster method becomes the maximum method
  // and not the point method.
  if (data.pMax == 1 && truncMethod != FIGTREE_TRUNC_MAX) {
    logVerbose(verbose,
               "figtree(): max truncation is 1, so adaptive truncations are unnecessary.\n  Switching to "
               "FIGTREE_TRUNC_MAX...");
    truncMethod = FIGTREE_TRUNC_MAX;
  }
  if (truncMethod == FIGTREE_TRUNC_CLUSTER && W > 1) {
    logVerbose(verbose,
               "figtree(): FIGTREE_TRUNC_CLUSTER is not yet implemented\n  to handle W > 1.  Switching to "
               "FIGTREE_TRUNC_POINT...");
    truncMethod = FIGTREE_TRUNC_POINT;
  }
  const bool tree = method == FIGTREE_EVAL_IFGT_TREE;
  const int* index = data.clusterIndex.data();
  const float* centres = data.clusterCenters.data();
  const float* radii = data.clusterRadii.data();
  int status = 0;
  if (truncMethod == FIGTREE_TRUNC_POINT) {
    status = (tree ? figtreeEvaluateIfgtTreeAdaptivePoint : figtreeEvaluateIfgtAdaptivePoint)(
        d, N, M, W, x, h, q, y, data.pMax, data.K, index, centres, radii, data.r, epsilon, g);
  } else if (truncMethod == FIGTREE_TRUNC_CLUSTER) {
    std::vector<int> truncations(size_t(data.K));
    // The truncations are derived from one set of weights, which is why W > 1 was turned away
    // above.
    status = figtreeClusterTruncationNumbers(d, N, x, h, q, data.pMax, data.K, index, data.numPoints.data(),
                                             epsilon, data.r, centres, radii, truncations.data());
    if (status == 0) {
      // The evaluator needs no more terms than the largest truncation a cluster uses, which may be
      // below data.pMax.
      const int pMax = *std::max_element(truncations.begin(), truncations.end());
      status = (tree ? figtreeEvaluateIfgtTreeAdaptiveCluster : figtreeEvaluateIfgtAdaptiveCluster)(
          d, N, M, W, x, h, q, y, pMax, data.K, index, centres, radii, data.r, epsilon, truncations.data(),
          g);
    }
  } else {
    status = (tree ? figtreeEvaluateIfgtTree : figtreeEvaluateIfgt)(
        d, N, M, W, x, h, q, y, data.pMax, data.K, index, centres, radii, data.r, epsilon, g);
  }
  if (status != 0) plat::logError("figtree: figtreeEvaluateIfgt{}*() failed.", tree ? "Tree" : "");
  return status;
}

}  // namespace

int figtree(int d, int N, int M, int W, const float* x, float h, const float* q, const float* y,
            float epsilon, float* g, int evalMethod, int ifgtParamMethod, int ifgtTruncMethod, int verbose,
            FigtreeRandom* random) {
  // Points on a line take their own paths; invalid arguments are left to the
  // general choice, which names them.
  const bool valid = N > 0 && M > 0 && W > 0 && x && q && y && g && h > 0 && epsilon > 0;
  // A false result from the line method falls through to the general choice below.
  if (evalMethod == FIGTREE_EVAL_AUTO && d == 1 && valid &&
      figtreeEvaluateLine(N, M, W, x, h, q, y, epsilon, g)) {
    return 0;
  }
  // Seeding a generator costs about as much as a small transform on a line:
  // only the general methods draw from it.
  std::optional<FigtreeRandom> clockSeeded;
  if (!random)
    clockSeeded.emplace(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  FigtreeRandom& draws = random ? *random : *clockSeeded;
  FigtreeClusterData data;
  // The chooser may leave its clustering in data, which spares evaluateIfgt a second one. With an
  // explicitly chosen method data stays empty and the clustering is made there.
  if (evalMethod == FIGTREE_EVAL_AUTO) {
    int chosen = FIGTREE_EVAL_AUTO;
    if (figtreeChooseMethodByCost(d, N, M, W, x, h, y, epsilon, ifgtParamMethod, verbose, &chosen, nullptr,
                                  &data, draws) != 0) {
      return -1;
    }
    evalMethod = chosen;
  }
  switch (evalMethod) {
    case FIGTREE_EVAL_DIRECT:
    case FIGTREE_EVAL_DIRECT_TREE:
      for (int w = 0; w < W; ++w) {
        // Weights are stored as W runs of N and results as W runs of M. A null pointer is passed
        // on as null, because adding an offset would hide it from the argument check.
        const float* weights = q ? q + size_t(w) * size_t(N) : nullptr;
        float* result = g ? g + size_t(w) * size_t(M) : nullptr;
        const int status =
            evalMethod == FIGTREE_EVAL_DIRECT
                ? figtreeEvaluateDirect(d, N, M, x, h, weights, y, result)
                : figtreeEvaluateDirectTreeUnordered(d, N, M, x, h, weights, y, epsilon, result);
        if (status != 0) return -1;
      }
      return 0;
    case FIGTREE_EVAL_IFGT:
    case FIGTREE_EVAL_IFGT_TREE:
      return evaluateIfgt(d, N, M, W, x, h, q, y, epsilon, g, evalMethod, ifgtParamMethod, ifgtTruncMethod,
                          verbose, data, draws);
    default:
      return 0;
  }
}
