// The improved fast Gauss transform: Taylor coefficients per cluster, then
// each target sums the expansions of the clusters within reach, with every
// term, per-point or per-cluster truncation, found by a scan or a kd-tree.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "extraction/FigtreeArgCheck.h"
#include "extraction/FigtreeKdTree.h"
#include "extraction/figtree.h"

// The product runs over the smaller of k and n − k, so C(n, k) and C(n, n − k) take the same short
// path: C(5, 2) is 4/1 · 5/2 = 10. With k = 0 or k = n the loop does not run and the result is 1.
float figtreeNchoosek(int n, int k) {
  const int small = std::min(k, n - k);
  const int large = std::max(k, n - k);
  float result = 1;
  for (int i = 0; i < small; ++i) result *= float(large + 1 + i) / float(i + 1);
  return result;
}

namespace {

// Terms of degree below p in d variables: d = 2, p = 3 gives C(4, 2) = 6. With pMax this is the
// stride of the coefficient array, so its buffers must be sized from the same d and p.
int termCount(int d, int p) {
  return static_cast<int>(figtreeNchoosek(d + p - 1, d));
}

// Where each dimension's products start in the previous degree; shared by the
// monomials and their constants so both keep one order.
template <typename NewTerm>
void forEachGradedTerm(int d, int p, NewTerm newTerm) {
  // Called for every source and target: no allocation for common dimensions.
  constexpr int kInline = 16;
  // Zeroed heads make each dimension's first product start from term 0, the constant.
  int inlineHeads[kInline] = {};
  std::vector<int> heapHeads(d > kInline ? static_cast<size_t>(d) : 0, 0);
  int* heads = d > kInline ? heapHeads.data() : inlineHeads;
  int t = 1;
  for (int degree = 1; degree < p; ++degree) {
    // Fixing the end of the previous degree keeps terms made in this pass from being multiplied
    // again. For d = 2, p = 3 the calls are (1,0,0), (2,0,1), (3,1,0), (4,2,0), (5,2,1), giving 1,
    // x, y, x², xy, y². Dimension k multiplies only from its own head on, so xy is made once and
    // not again as yx.
    const int tail = t;
    for (int k = 0; k < d; ++k) {
      const int head = heads[k];
      heads[k] = t;
      for (int j = head; j < tail; ++j, ++t) newTerm(t, j, k);
    }
  }
}

}  // namespace

// Each term is one multiplication of an earlier term, which the graded order has already filled
// in.
void figtreeComputeMonomials(int d, const float* v, int p, float* out) {
  out[0] = 1;
  if (d == 1) {
    // The graded order of one variable is its powers; the same products.
    for (int t = 1; t < p; ++t) out[t] = v[0] * out[t - 1];
    return;
  }
  forEachGradedTerm(d, p, [&](int t, int parent, int k) { out[t] = v[k] * out[parent]; });
}

// Tracks each term's exponents so that a step multiplies the parent's constant by 2 and divides by
// the raised exponent. For x² that is 2 · 2 / 2 = 2, and for xy, made from y, 2 · 2 / 1 = 4.
void figtreeComputeConstants(int d, int p, float* out) {
  const int total = termCount(d, p);
  std::vector<int> exponents(static_cast<size_t>(total) * size_t(d), 0);
  out[0] = 1;
  forEachGradedTerm(d, p, [&](int t, int parent, int k) {
    std::copy_n(&exponents[size_t(parent) * size_t(d)], d, &exponents[size_t(t) * size_t(d)]);
    const int exponent = ++exponents[size_t(t) * size_t(d) + size_t(k)];
    out[t] = out[parent] * 2 / float(exponent);
  });
}

namespace {

// Max applies pMax to all points, Point looks up a count for each source and target in
// PointTables, and Cluster reads the caller's count for each cluster.
enum class Truncation { Max, Point, Cluster };

// Filled by position in the public functions below, so moving a field means changing each
// initialiser; two swapped fields of one type would still compile. The arrays are borrowed and
// must outlive the evaluation.
struct IfgtArgs {
  int d, N, M, W;
  const float* x;
  float h;
  const float* q;
  const float* y;
  int pMax, K;
  const int* clusterIndex;
  const float* centres;
  const float* radii;
  float r, epsilon;
  const int* clusterTruncations;
  float* g;
};

// The bound of truncation p at distance rho, the point's peak capped at `cap`.
double pointBound(int p, double rho, double h, double cap) {
  // m is the distance of the opposite point at which the bound is largest, found by setting the
  // derivative of m^p · exp(−(rho − m)²/h²) to zero. The cap applies when no point can lie that
  // far out. With rho = 1, h = 1, p = 2 it is (1 + √5)/2 ≈ 1.618.
  const double m = std::min((rho + std::sqrt(rho * rho + 2 * p * h * h)) / 2, cap);
  double power = 1;
  // Builds (2·rho·m/h²)^p / p! one factor at a time, so neither the power nor the factorial is
  // formed alone.
  for (int t = 1; t <= p; ++t) power = static_cast<float>(power * 2 * rho * m / (h * h) / t);
  return power * std::exp(-(rho - m) * (rho - m) / (h * h));
}

// Finds where the bound crosses epsilon, with lo as the end expected to pass and hi as the end
// expected to fail. lo may be the larger number, as it is for the far radii. Ten halvings leave
// 1/1024 of the interval, and returning lo keeps the answer on the passing side.
double bisect(int p, double lo, double hi, double h, double cap, double epsilon) {
  if (pointBound(p, hi, h, cap) <= epsilon) return hi;
  // Neither end passes, so the answer is mirrored to the other side of lo. For a far radius with
  // lo = 5 and hi = 3 that is 7, beyond any target within a reach of 5.
  if (pointBound(p, lo, h, cap) > epsilon) return 2 * lo - hi;
  for (int i = 0; i < 10; ++i) {
    const double mid = (lo + hi) / 2;
    if (pointBound(p, mid, h, cap) <= epsilon) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Per-point truncation: the squared radii up to which p terms suffice for a
// source (E), a target nearer than the bound's peak (F) and a farther one (G).
struct PointTables {
  std::vector<float> sources, near, far;

  // Entry i of each table belongs to truncation i + 1, and there are pMax − 1 entries; pMax itself
  // is the fallback and needs none.
  PointTables(const IfgtArgs& a, float maxRx) {
    const double reach = double(a.r) + maxRx;
    for (int p = 1; p < a.pMax; ++p) {
      const double e = bisect(p, 0, maxRx, a.h, reach, a.epsilon);
      sources.push_back(float(e * e));
      // The target distance at which the bound is worst for a source on the rim of the widest
      // cluster. The bound rises up to it and falls after it, hence one radius on either side.
      const double peak = (maxRx + std::sqrt(double(maxRx) * maxRx + 2.0 * p * a.h * a.h)) / 2;
      const double f = bisect(p, 0, std::min(reach, peak), a.h, maxRx, a.epsilon);
      near.push_back(float(f * f));
      if (peak <= reach) {
        const double g = bisect(p, reach, peak, a.h, maxRx, a.epsilon);
        far.push_back(float(g * g));
      } else {
        // The peak lies past the reach, so no falling side is left to use; this value puts the
        // radius outside it.
        far.push_back(float(reach * reach + 1));
      }
    }
    // The running minimum makes the far radii non-increasing in p, so the last is the smallest and
    // forTarget can test it alone before scanning.
    for (size_t i = 1; i < far.size(); ++i) far[i] = std::min(far[i], far[i - 1]);
  }

  // Returns the smallest truncation whose squared radius covers the source. A source at its centre
  // has distance 0 and gets 1 term.
  int forSource(float squared, int pMax) const {
    for (size_t i = 0; i < sources.size(); ++i) {
      if (sources[i] >= squared) return int(i) + 1;
    }
    return pMax;
  }
  // Close and distant targets need few terms, while those between the two last radii get pMax.
  // Both tables must hold an entry, because back() is read unconditionally.
  int forTarget(float squared, int pMax) const {
    if (squared <= near.back()) {
      for (size_t i = 0; i < near.size(); ++i) {
        if (near[i] >= squared) return int(i) + 1;
      }
    }
    if (squared >= far.back()) {
      for (size_t i = 0; i < far.size(); ++i) {
        if (far[i] <= squared) return int(i) + 1;
      }
    }
    return pMax;
  }
};

// Constructed for one run(): the constructor prepares sizes, constants and tables, then run()
// turns the sources into coefficients and sums them at each target. monomials_ and delta_ are
// scratch space shared by the methods, so one instance cannot serve two threads.
class IfgtEvaluator {
 public:
  IfgtEvaluator(const IfgtArgs& args, Truncation truncation, bool tree)
      : a_(args), truncation_(truncation), tree_(tree) {
    // total_ sizes the buffers below and maxRx_ feeds the tables, so both are set first.
    // max_element needs K ≥ 1, which runIfgt checks.
    total_ = termCount(a_.d, a_.pMax);
    maxRx_ = *std::max_element(a_.radii, a_.radii + a_.K);
    if (truncation_ == Truncation::Point) tables_ = std::make_unique<PointTables>(a_, maxRx_);
    constants_.resize(size_t(total_));
    figtreeComputeConstants(a_.d, a_.pMax, constants_.data());
    monomials_.resize(size_t(total_));
    delta_.resize(size_t(a_.d));
  }

  void run() {
    computeCoefficients();
    // addCluster adds to g, so the results must start from zero.
    std::fill(a_.g, a_.g + size_t(a_.W) * size_t(a_.M), 0.0f);
    std::unique_ptr<FigtreeKdTree> centres;
    std::vector<int> hits(size_t(a_.K));
    if (tree_) centres = std::make_unique<FigtreeKdTree>(a_.centres, a_.K, a_.d);
    // Squared search radius wide enough for the largest cluster: r = 2 and maxRx_ = 1 give 9.
    // Smaller clusters can therefore be found although their own limit is shorter.
    const float reach = (a_.r + maxRx_) * (a_.r + maxRx_);
    for (int j = 0; j < a_.M; ++j) {
      const float* target = a_.y + size_t(j) * size_t(a_.d);
      if (!tree_) {
        for (int k = 0; k < a_.K; ++k) addCluster(j, target, k, true);
        continue;
      }
      const int found = centres->annkFRSearchDirect(target, a_.K, hits.data(), nullptr, reach, 0);
      // The plain tree form takes every centre found; the adaptive ones keep
      // the per-cluster test.
      for (int i = 0; i < std::min(found, a_.K); ++i)
        addCluster(j, target, hits[size_t(i)], truncation_ != Truncation::Max);
    }
  }

 private:
  const float* centre(int k) const { return a_.centres + size_t(k) * size_t(a_.d); }

  // (point − centre) / h into delta_; the squared length.
  float scaledDelta(const float* point, int k) {
    // Overwrites delta_ on each call, so the monomials must be computed before the next one.
    float sum = 0;
    for (int i = 0; i < a_.d; ++i) {
      delta_[size_t(i)] = (point[i] - centre(k)[i]) / a_.h;
      sum += delta_[size_t(i)] * delta_[size_t(i)];
    }
    return sum;
  }

  // clusterTruncations is null in the other modes and may be read only here and in
  // clusterTruncation. Its entries must not exceed pMax, as the buffers hold only total_ terms.
  int clusterTerms(int k) const {
    return truncation_ == Truncation::Cluster ? termCount(a_.d, a_.clusterTruncations[k]) : total_;
  }

  int clusterTruncation(int k) const {
    return truncation_ == Truncation::Cluster ? a_.clusterTruncations[k] : a_.pMax;
  }

  void computeCoefficients() {
    // Laid out by weight set, then cluster, then term: with K = 3 and total_ = 6, weight set 1 and
    // cluster 2 start at (1 · 3 + 2) · 6 = 30.
    coefficients_.assign(size_t(a_.W) * size_t(a_.K) * size_t(total_), 0.0f);
    for (int i = 0; i < a_.N; ++i) {
      const int k = a_.clusterIndex[i];
      const float* source = a_.x + size_t(i) * size_t(a_.d);
      const float scaled = scaledDelta(source, k);
      int p = clusterTruncation(k);
      // The table holds squared distances in the units of x, so the division by h² is undone
      // first.
      if (truncation_ == Truncation::Point) p = tables_->forSource(scaled * a_.h * a_.h, a_.pMax);
      const float e = std::exp(-scaled);
      if (a_.d == 1 && a_.W == 1) {
        // The powers as they are made: the same products, no monomial array.
        const float weight = a_.q[i] * e;
        float* c = &coefficients_[size_t(k) * size_t(total_)];
        const float v = delta_[0];
        float power = 1;
        for (int t = 0; t < p; ++t) {
          c[t] += weight * power;
          power *= v;
        }
        continue;
      }
      const int terms = termCount(a_.d, p);
      figtreeComputeMonomials(a_.d, delta_.data(), p, monomials_.data());
      for (int w = 0; w < a_.W; ++w) {
        const float weight = a_.q[size_t(w) * size_t(a_.N) + size_t(i)] * e;
        float* c = &coefficients_[(size_t(w) * size_t(a_.K) + size_t(k)) * size_t(total_)];
        for (int t = 0; t < terms; ++t) c[t] += weight * monomials_[size_t(t)];
      }
    }
    // The constants depend on the term alone, so they are applied once here instead of for every
    // source; the remainder of i by total_ is the term number.
    for (size_t i = 0; i < coefficients_.size(); ++i) coefficients_[i] *= constants_[i % size_t(total_)];
  }

  // Adds cluster k's expansion at target j, using exp(−‖y−x‖²/h²) = exp(−‖Δy‖²) · exp(−‖Δx‖²) ·
  // exp(2Δx·Δy), with the deltas divided by h. The coefficients already hold the source factor.
  // The partial squared distance can only grow, so the reach test may return before the last
  // dimension.
  void addCluster(int j, const float* target, int k, bool testReach) {
    const float limit = (a_.r + a_.radii[k]) * (a_.r + a_.radii[k]);
    float squared = 0;
    for (int i = 0; i < a_.d; ++i) {
      const float diff = target[i] - centre(k)[i];
      squared += diff * diff;
      if (testReach && squared > limit) return;
    }
    int terms = clusterTerms(k);
    if (truncation_ == Truncation::Point) terms = termCount(a_.d, tables_->forTarget(squared, a_.pMax));
    const float scaled = scaledDelta(target, k);
    // Computed up to pMax whatever the truncation; the graded order makes the terms of any smaller
    // truncation a prefix, so the sum simply stops earlier.
    figtreeComputeMonomials(a_.d, delta_.data(), a_.pMax, monomials_.data());
    const float e = std::exp(-scaled);
    for (int w = 0; w < a_.W; ++w) {
      const float* c = &coefficients_[(size_t(w) * size_t(a_.K) + size_t(k)) * size_t(total_)];
      float sum = 0;
      for (int t = 0; t < terms; ++t) sum += c[t] * monomials_[size_t(t)];
      a_.g[size_t(w) * size_t(a_.M) + size_t(j)] += e * sum;
    }
  }

  IfgtArgs a_;
  Truncation truncation_;
  bool tree_;
  int total_ = 0;
  float maxRx_ = 0;
  std::unique_ptr<PointTables> tables_;
  std::vector<float> constants_;
  std::vector<float> monomials_;
  std::vector<float> delta_;
  std::vector<float> coefficients_;
};

// Shared entry of the six public forms. Arguments are checked before the evaluator is built,
// because its constructor already reads the radii and sizes its buffers from d and pMax.
int runIfgt(const char* name, const char* xName, const IfgtArgs& a, Truncation truncation, bool tree) {
  FigtreeArgCheck check(name);
  check.positive("d", a.d).positive("N", a.N).positive("M", a.M).positive("W", a.W);
  check.pointerAs(xName, "x", a.x).positive("h", a.h).pointer("q", a.q).pointer("y", a.y);
  check.positive("pMax", a.pMax).positive("K", a.K).pointer("clusterIndex", a.clusterIndex);
  check.pointer("clusterCenter", a.centres).pointer("clusterRadii", a.radii).notNegative("r", a.r);
  check.positive("epsilon", a.epsilon);
  if (truncation == Truncation::Cluster) check.pointer("pMaxClusters", a.clusterTruncations);
  check.pointer("g", a.g);
  if (!check.ok()) return -1;
  // With pMax = 1 the point tables would be empty and forTarget could not read their last entry; a
  // single term leaves nothing to choose anyway.
  if (truncation == Truncation::Point && a.pMax < 2) truncation = Truncation::Max;
  IfgtEvaluator(a, truncation, tree).run();
  return 0;
}

}  // namespace

// Tests every centre for every target, M · K distance tests, which can stop at the first dimension
// that exceeds the limit.
int figtreeEvaluateIfgt(int d, int N, int M, int W, const float* x, float h, const float* q, const float* y,
                        int pMax, int K, const int* clusterIndex, const float* clusterCenter,
                        const float* clusterRadii, float r, float epsilon, float* g) {
  const IfgtArgs a{d, N,       M,       W, x, h, q, y, pMax, K, clusterIndex, clusterCenter, clusterRadii,
                   r, epsilon, nullptr, g};
  return runIfgt("figtreeEvaluateIfgt", "figtreeEvaluateIfgt", a, Truncation::Max, false);
}

// Takes all centres within r plus the largest radius, without the test against each cluster's own
// radius, so it may add clusters that the scan leaves out.
int figtreeEvaluateIfgtTree(int d, int N, int M, int W, const float* x, float h, const float* q,
                            const float* y, int pMax, int K, const int* clusterIndex,
                            const float* clusterCenter, const float* clusterRadii, float r, float epsilon,
                            float* g) {
  const IfgtArgs a{d, N,       M,       W, x, h, q, y, pMax, K, clusterIndex, clusterCenter, clusterRadii,
                   r, epsilon, nullptr, g};
  return runIfgt("figtreeEvaluateIfgtTree", "figtreeEvaluateIfgtTree", a, Truncation::Max, true);
}

// Chooses the number of terms separately for each source and for each target and cluster pair,
// never above pMax.
int figtreeEvaluateIfgtAdaptivePoint(int d, int N, int M, int W, const float* x, float h, const float* q,
                                     const float* y, int pMax, int K, const int* clusterIndex,
                                     const float* clusterCenter, const float* clusterRadii, float r,
                                     float epsilon, float* g) {
  const IfgtArgs a{d, N,       M,       W, x, h, q, y, pMax, K, clusterIndex, clusterCenter, clusterRadii,
                   r, epsilon, nullptr, g};
  return runIfgt("figtreeEvaluateIfgtAdaptive", "figtreeEvaluateIfgtIfgtAdaptive", a, Truncation::Point,
                 false);
}

// The tree narrows the centres with the largest radius, then each one found is still tested
// against its own.
int figtreeEvaluateIfgtTreeAdaptivePoint(int d, int N, int M, int W, const float* x, float h, const float* q,
                                         const float* y, int pMax, int K, const int* clusterIndex,
                                         const float* clusterCenter, const float* clusterRadii, float r,
                                         float epsilon, float* g) {
  const IfgtArgs a{d, N,       M,       W, x, h, q, y, pMax, K, clusterIndex, clusterCenter, clusterRadii,
                   r, epsilon, nullptr, g};
  return runIfgt("figtreeEvaluateIfgtTreeAdaptivePoint", "figtreeEvaluateIfgtIfgtTreeAdaptivePoint", a,
                 Truncation::Point, true);
}

// clusterTruncations needs K entries, each from 1 to pMax; the same count limits a cluster's
// coefficients and its sums.
int figtreeEvaluateIfgtAdaptiveCluster(int d, int N, int M, int W, const float* x, float h, const float* q,
                                       const float* y, int pMax, int K, const int* clusterIndex,
                                       const float* clusterCenter, const float* clusterRadii, float r,
                                       float epsilon, const int* clusterTruncations, float* g) {
  const IfgtArgs a{d,
                   N,
                   M,
                   W,
                   x,
                   h,
                   q,
                   y,
                   pMax,
                   K,
                   clusterIndex,
                   clusterCenter,
                   clusterRadii,
                   r,
                   epsilon,
                   clusterTruncations,
                   g};
  return runIfgt("figtreeEvaluateIfgtAdaptive", "figtreeEvaluateIfgtIfgtAdaptive", a, Truncation::Cluster,
                 false);
}

// Has the same requirement on clusterTruncations as the scan form, with the centres found through
// the tree.
int figtreeEvaluateIfgtTreeAdaptiveCluster(int d, int N, int M, int W, const float* x, float h,
                                           const float* q, const float* y, int pMax, int K,
                                           const int* clusterIndex, const float* clusterCenter,
                                           const float* clusterRadii, float r, float epsilon,
                                           const int* clusterTruncations, float* g) {
  const IfgtArgs a{d,
                   N,
                   M,
                   W,
                   x,
                   h,
                   q,
                   y,
                   pMax,
                   K,
                   clusterIndex,
                   clusterCenter,
                   clusterRadii,
                   r,
                   epsilon,
                   clusterTruncations,
                   g};
  return runIfgt("figtreeEvaluateIfgtTreeAdaptiveCluster", "figtreeEvaluateIfgtIfgtTreeAdaptiveCluster", a,
                 Truncation::Cluster, true);
}
