#include "extraction/FigtreeLine.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// Shares of epsilon, per unit of total absolute weight: the linear spreading,
// the nodes left beyond the cut-off radius and the targets' distance from
// their regular grid. The rest is left to rounding.
constexpr double kSpreadShare = 0.45;
constexpr double kCutoffShare = 0.25;
constexpr double kTargetGridShare = 0.05;
// The sources are placed on the grid in single precision; the rounding moves
// each by a few units in the last place of the largest magnitude involved.
constexpr double kPlacingShare = 0.1;
// Below this the single-precision rounding of the sums is no longer small
// beside epsilon; the general methods take over.
constexpr double kSmallestEpsilon = 1e-4;
// The steepest slope of exp(−t²/h²) is sqrt(2/e)/h.
const double kSlope = std::sqrt(2 / std::exp(1.0));
// Node weights (times weight sets) the grid may hold.
constexpr double kMostNodes = double(1 << 20);
// Source and target pairs the plain sum takes on where no grid serves.
constexpr double kMostDirectPairs = double(1 << 20);
// Copies of the node weights, so that sources landing on one node one after
// another do not wait on each other's sums.
constexpr int kCopies = 4;
// Sources are spread on all cores in bands of about this many, at most
// kMostBands of them (fixed, so that the sums do not depend on the cores).
// Below two bands' worth one thread spreads them all: up to there, waking
// the other cores costs more than it saves.
constexpr int kSourcesPerBand = 32768;
constexpr int kMostBands = 16;
// Lanes of the dot products.
constexpr int kLanes = 8;
// Working memory a thread keeps from one call to the next, per buffer; a
// call that needs more has its own, freed when it returns.
constexpr size_t kMostKeptBytes = size_t(1) << 20;
// Rough costs, in units of one exponential in a vectorised row (its argument
// included): a multiply-add in a vectorised sum, and the spreading of one
// source per weight set.
constexpr double kExpCost = 1;
constexpr double kMacCost = 0.125;
constexpr double kSpreadCost = 2;

struct Plan {
  FigtreeLinePath path = FigtreeLinePath::General;
  double origin = 0;       // the position of unit 0
  double unit = 0;         // u
  int64_t nodeStep = 1;    // a: a node every a·u
  int64_t targetStep = 1;  // b: targets every b·u (on the targets' grid)
  int64_t first = 0;       // node 0 sits at first·a·u
  int64_t nodes = 0;       // G
  int64_t reach = 0;       // the cut-off radius in whole units
};

// A thread's working memory, kept between calls so that small calls do not
// allocate. Every user writes what it reads: nothing is assumed cleared.
struct Scratch {
  std::vector<double> copies;  // the spreading's pairs (each spreading thread)
  std::vector<double> nodes;   // the node weights, per band where banded
  std::vector<float> weights;  // the node weights in single precision, padded
  // The kernel rows of the last grid on the targets' grid, and what they
  // were built for: they depend on nothing else.
  std::vector<float> rows;
  int64_t rowsNodeStep = 0;
  int64_t rowsReach = -1;
  double rowsUnit = 0;
  float rowsH = 0;
  // The last targets checked for a regular grid, the tolerance and the
  // spacing found: callers pass the same targets call after call.
  std::vector<float> gridTargets;
  double gridTolerance = -1;
  double gridSpacing = 0;
};

thread_local Scratch scratch;

// n elements of `kept` where they fit within the cap, otherwise of `own`,
// which the caller drops when it is done.
template <class T>
T* buffer(std::vector<T>& kept, std::vector<T>& own, size_t n) {
  if (n * sizeof(T) <= kMostKeptBytes) {
    if (kept.size() < n) kept.resize(n);
    return kept.data();
  }
  own.resize(n);
  return own.data();
}

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return q * b > a ? q - 1 : q;
}

// The smallest and largest source; false where one is not finite.
bool rangeOf(const float* x, int n, float& low, float& high) {
  using cv::v_float32x4;
  // Four sets of lanes, so that each step does not wait on the one before.
  std::array<v_float32x4, 4> lows;
  std::array<v_float32x4, 4> highs;
  // Zero times every source: NaN where one is not finite, which the
  // comparisons would pass over.
  std::array<v_float32x4, 4> finite;
  lows.fill(cv::v_setall_f32(x[0]));
  highs.fill(lows[0]);
  finite.fill(cv::v_setzero_f32());
  const v_float32x4 zero = cv::v_setzero_f32();
  const auto take = [&](size_t set, const float* at) {
    const v_float32x4 v = cv::v_load(at);
    lows[set] = cv::v_min(v, lows[set]);
    highs[set] = cv::v_max(v, highs[set]);
    finite[set] = finite[set] + v * zero;
  };
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    for (size_t set = 0; set < 4; ++set) take(set, x + i + 4 * int(set));
  }
  for (; i + 4 <= n; i += 4) take(0, x + i);
  low = cv::v_reduce_min(cv::v_min(cv::v_min(lows[0], lows[1]), cv::v_min(lows[2], lows[3])));
  high = cv::v_reduce_max(cv::v_max(cv::v_max(highs[0], highs[1]), cv::v_max(highs[2], highs[3])));
  float all = cv::v_reduce_sum((finite[0] + finite[1]) + (finite[2] + finite[3]));
  for (; i < n; ++i) {
    low = std::min(low, x[i]);
    high = std::max(high, x[i]);
    all += x[i] * 0.0f;
  }
  return all == 0;
}

// The spacing of targets on a regular grid, or 0 where they are not on one
// within `tolerance`.
double targetSpacing(const float* y, int m, double tolerance) {
  if (m < 2) return 0;
  const double start = y[0];
  const double spacing = (double(y[m - 1]) - start) / (m - 1);
  if (!(spacing > 0) || !std::isfinite(spacing)) return 0;
  // Two targets at a time, each lane noting whether every offset so far is
  // within the tolerance; a target that is not a number fails its comparison
  // (a running largest offset would pass over it).
  using cv::v_float64x2;
  const v_float64x2 starts = cv::v_setall_f64(start);
  const v_float64x2 steps = cv::v_setall_f64(spacing);
  const v_float64x2 limit = cv::v_setall_f64(tolerance);
  v_float64x2 within = limit == limit;
  const auto check = [&](int at, const v_float64x2& index) {
    const v_float64x2 off =
        cv::v_abs(v_float64x2(double(y[at]), double(y[at + 1])) - (starts + index * steps));
    within = within & (off <= limit);
  };
  // Four pairs a step, each with its own running index (whole numbers, exact
  // in double), so that the steps do not wait on one index's adds.
  std::array<v_float64x2, 4> index = {v_float64x2(0, 1), v_float64x2(2, 3), v_float64x2(4, 5),
                                      v_float64x2(6, 7)};
  const v_float64x2 eight = cv::v_setall_f64(8);
  int j = 0;
  for (; j + 8 <= m; j += 8) {
    for (size_t pair = 0; pair < 4; ++pair) {
      check(j + 2 * int(pair), index[pair]);
      index[pair] = index[pair] + eight;
    }
  }
  for (; j + 2 <= m; j += 2) {
    check(j, index[0]);
    index[0] = index[0] + cv::v_setall_f64(2);
  }
  if (cv::v_signmask(within) != 3) return 0;
  for (; j < m; ++j) {
    if (!(std::fabs(double(y[j]) - (start + j * spacing)) <= tolerance)) return 0;
  }
  return spacing;
}

// targetSpacing, taken from the thread's last check where the targets and
// the tolerance are the same to the bit.
double keptTargetSpacing(const float* y, int m, double tolerance) {
  std::vector<float>& kept = scratch.gridTargets;
  const size_t bytes = size_t(m) * sizeof(float);
  if (scratch.gridTolerance == tolerance && kept.size() == size_t(m) &&
      std::memcmp(kept.data(), y, bytes) == 0)
    return scratch.gridSpacing;
  const double spacing = targetSpacing(y, m, tolerance);
  if (bytes <= kMostKeptBytes) {
    kept.assign(y, y + m);
    scratch.gridTolerance = tolerance;
    scratch.gridSpacing = spacing;
  }
  return spacing;
}

Plan planFor(int N, int M, int W, const float* x, float h, const float* y, float epsilon) {
  Plan plan;
  float low = 0;
  float high = 0;
  if (!rangeOf(x, N, low, high)) return plan;
  // The plain sum is exact; beyond a size the general methods may well be
  // cheaper than it where no grid serves.
  const double direct = double(N) * M * (kExpCost + W * kMacCost);
  double best = direct;
  plan.path = double(N) * M <= kMostDirectPairs ? FigtreeLinePath::Direct : FigtreeLinePath::General;
  const double eps = epsilon;
  const double magnitude =
      std::max({std::fabs(double(low)), std::fabs(double(high)), std::fabs(double(y[0]))}) +
      (double(high) - low);
  const double placing = kSlope / h * 8 * std::numeric_limits<float>::epsilon() * magnitude;
  if (!(eps >= kSmallestEpsilon && eps < 1) || placing > kPlacingShare * eps) return plan;

  // δ²/(4h²) within its share, and the kernel beyond the cut-off within its.
  const double largestStep = 2 * double(h) * std::sqrt(kSpreadShare * eps);
  const double cutoff = double(h) * std::sqrt(std::log(1 / (kCutoffShare * eps)));
  const double spreading = double(N) * W * kSpreadCost;

  // Any targets: nodes from the lowest source, each target evaluating those
  // within reach.
  const double anyNodes = std::floor((double(high) - low) / largestStep) + 2;
  if (anyNodes * W <= kMostNodes) {
    const double window = std::min(anyNodes, 2 * std::floor(cutoff / largestStep) + 3);
    const double cost = spreading + double(M) * window * (kExpCost + W * kMacCost) + anyNodes * W * kMacCost;
    if (cost < best) {
      best = cost;
      plan.path = FigtreeLinePath::GridAnyTargets;
      plan.origin = low;
      plan.unit = largestStep;
      plan.nodeStep = 1;
      plan.targetStep = 1;
      plan.first = 0;
      plan.nodes = int64_t(anyNodes);
      plan.reach = int64_t(std::floor(cutoff / largestStep));
    }
  }

  // Targets on a regular grid: the nodes on the same grid, a node every
  // a units and a target every b.
  const double tolerance = kTargetGridShare * eps * double(h) / kSlope;
  const double spacing = keptTargetSpacing(y, M, tolerance);
  if (spacing > 0) {
    const double a = spacing <= largestStep ? std::floor(largestStep / spacing) : 1;
    const double b = spacing <= largestStep ? 1 : std::ceil(spacing / largestStep);
    const double unit = spacing / b;
    const double step = a * unit;
    const double first = std::floor((double(low) - y[0]) / step);
    const double nodes = std::floor((double(high) - y[0]) / step) - first + 2;
    const double reach = std::floor(cutoff / unit);
    const double row = 2 * (std::floor(reach / a) + 1) + 1;
    if (nodes * W <= kMostNodes && a * row <= kMostNodes && std::fabs(first) * a <= kMostNodes * kMostNodes) {
      const double cost = spreading + a * row * kExpCost + (double(M) * row + nodes) * W * kMacCost;
      if (cost < best) {
        best = cost;
        plan.path = FigtreeLinePath::GridOnTargets;
        plan.origin = y[0];
        plan.unit = unit;
        plan.nodeStep = int64_t(a);
        plan.targetStep = int64_t(b);
        plan.first = int64_t(first);
        plan.nodes = int64_t(nodes);
        plan.reach = int64_t(reach);
      }
    }
  }
  return plan;
}

float dot(const float* a, const float* b, int64_t n) {
  std::array<float, kLanes> lanes{};
  int64_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (int l = 0; l < kLanes; ++l) lanes[size_t(l)] += a[i + l] * b[i + l];
  }
  float sum = 0;
  for (; i < n; ++i) sum += a[i] * b[i];
  for (float lane : lanes) sum += lane;
  return sum;
}

void evaluateDirect(int N, int M, int W, const float* x, float h, const float* q, const float* y, float* g) {
  const float scale = -1 / (h * h);
  // Several targets' terms per call of the vectorised exponential.
  const int rows = std::max(1, std::min(M, 4096 / N));
  std::vector<float> terms(size_t(rows) * size_t(N));
  for (int j0 = 0; j0 < M; j0 += rows) {
    const int count = std::min(rows, M - j0);
    for (int r = 0; r < count; ++r) {
      const float target = y[j0 + r];
      float* row = &terms[size_t(r) * size_t(N)];
      for (int i = 0; i < N; ++i) {
        const float diff = target - x[i];
        row[i] = diff * diff * scale;
      }
    }
    cv::hal::exp32f(terms.data(), terms.data(), count * N);
    for (int r = 0; r < count; ++r) {
      for (int w = 0; w < W; ++w) {
        g[size_t(w) * size_t(M) + size_t(j0 + r)] =
            dot(q + size_t(w) * size_t(N), &terms[size_t(r) * size_t(N)], N);
      }
    }
  }
}

// The sources' weights spread onto the nodes: set w's node k at w·G + k.
// Positions are found in single precision a block at a time in vectorised
// loops (the plan keeps their rounding within its share), then added in: per
// node, the weight that lands on it and the part of that weight that goes on
// to the next node, as one pair in one slot, so that no sum overlaps another
// in flight only in part. A node's weight is its own pair's difference plus
// the part passed on from the node before. Every node of nodesOut is written.
void spreadRange(const Plan& plan, int begin, int end, int N, int W, const float* x, const float* q,
                 double* nodesOut) {
  const auto G = size_t(plan.nodes);
  const size_t stride = size_t(W) * G;
  // Per copy and set, the pairs of every node.
  std::vector<double> ownCopies;
  double* copies = buffer(scratch.copies, ownCopies, size_t(kCopies) * 2 * stride);
  std::fill(copies, copies + size_t(kCopies) * 2 * stride, 0.0);
  const double scale = 1 / (plan.unit * double(plan.nodeStep));
  const auto scaleF = float(scale);
  const auto shiftF = float(plan.origin * scale + double(plan.first));
  const auto lastF = float(plan.nodes - 1);
  constexpr int kBlock = 64;
  std::array<int, kBlock> lower;
  std::array<float, kBlock> upper;
  const auto place = [&](int l, float source) {
    const float t = std::min(std::max(source * scaleF - shiftF, 0.0f), lastF);
    lower[size_t(l)] = int(t);
    upper[size_t(l)] = t - float(lower[size_t(l)]);
  };
  for (int at = begin; at < end; at += kBlock) {
    const int count = std::min(kBlock, end - at);
    if (count == kBlock) {
      for (int l = 0; l < kBlock; ++l) place(l, x[at + l]);
    } else {
      for (int l = 0; l < count; ++l) place(l, x[at + l]);
    }
    for (int w = 0; w < W; ++w) {
      const float* weights = q + size_t(w) * size_t(N) + size_t(at);
      std::array<double*, kCopies> sets;
      for (int c = 0; c < kCopies; ++c) sets[size_t(c)] = copies + (size_t(c) * stride + size_t(w) * G) * 2;
      const auto add = [&](int l, double* set) {
        double* pair = set + 2 * size_t(lower[size_t(l)]);
        const double weight = weights[l];
        cv::v_store(pair, cv::v_load(pair) + cv::v_float64x2(weight, weight * double(upper[size_t(l)])));
      };
      int l = 0;
      for (; l + kCopies <= count; l += kCopies) {
        for (int c = 0; c < kCopies; ++c) add(l + c, sets[size_t(c)]);
      }
      for (; l < count; ++l) add(l, sets[0]);
    }
  }
  // Each node's copies in one pass, added from zero in copy order.
  for (size_t w = 0; w < size_t(W); ++w) {
    std::array<const double*, kCopies> pairs;
    for (size_t c = 0; c < size_t(kCopies); ++c) pairs[c] = copies + (c * stride + w * G) * 2;
    std::array<double, kCopies> passed{};
    double* set = nodesOut + w * G;
    for (size_t k = 0; k < G; ++k) {
      double sum = 0;
      for (size_t c = 0; c < size_t(kCopies); ++c) {
        sum += pairs[c][2 * k] - pairs[c][2 * k + 1] + passed[c];
        passed[c] = pairs[c][2 * k + 1];
      }
      set[k] = sum;
    }
  }
}

// All sources spread, in fixed bands of sources on all cores where there are
// enough of them; the bands' nodes are added in band order, so the result
// does not depend on the threads.
// The nodes are in the thread's kept buffer (one band within the cap) or
// in `own`.
const double* spread(const Plan& plan, int N, int W, const float* x, const float* q,
                     std::vector<double>& own) {
  const size_t size = size_t(W) * size_t(plan.nodes);
  const int bands = std::clamp(N / kSourcesPerBand, 1, kMostBands);
  if (bands == 1) {
    double* nodes = buffer(scratch.nodes, own, size);
    spreadRange(plan, 0, N, N, W, x, q, nodes);
    return nodes;
  }
  // While the bands run, this thread may be handed other work, which may be
  // another call of this transform on this thread: the bands' nodes are this
  // call's own, never the ones the thread keeps (at these sizes allocating
  // them costs nothing beside the spreading).
  own.resize(size_t(bands) * size);
  double* banded = own.data();
  const auto bandStart = [&](int band) { return int(int64_t(N) * band / bands); };
  cv::parallel_for_(
      cv::Range(0, bands),
      [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
          spreadRange(plan, bandStart(band), bandStart(band + 1), N, W, x, q, &banded[size_t(band) * size]);
        }
      },
      bands);
  for (int band = 1; band < bands; ++band) {
    const double* add = &banded[size_t(band) * size];
    for (size_t k = 0; k < size; ++k) banded[k] += add[k];
  }
  return banded;
}

// Sixteen sums side by side: sums[l] = Σ_m nodes[m + l] · kernel[m]. Even
// and odd m go to separate sums, so that eight adds are in flight; a lane's
// sum does not depend on how many lanes run beside it.
constexpr int kTargetLanes = 16;

// Sixteen lanes in one AVX-512 register.
typedef float SixteenLanes __attribute__((vector_size(kTargetLanes * sizeof(float))));

// The same sums for one, two or four groups of sixteen lanes on AVX-512,
// each group in its own registers, so that up to eight chains of adds are in
// flight. Products and sums are rounded one at a time (no fused
// multiply-add), in the same order as below, so that both give the same bits.
template <int Groups>
[[gnu::target("avx512f"), gnu::optimize("fp-contract=off")]] void sumSideBySideWide(const float* nodes,
                                                                                    const float* kernel,
                                                                                    int64_t length,
                                                                                    float* sums) {
  static_assert(Groups == 1 || Groups == 2 || Groups == 4);
  std::array<SixteenLanes, Groups> even{};
  std::array<SixteenLanes, Groups> odd{};
  const auto add = [&](std::array<SixteenLanes, Groups>& into, int64_t m) {
    for (size_t group = 0; group < size_t(Groups); ++group) {
      SixteenLanes at;
      std::memcpy(&at, nodes + m + int64_t(group) * kTargetLanes, sizeof(at));
      into[group] = into[group] + at * kernel[m];
    }
  };
  int64_t m = 0;
  for (; m + 2 <= length; m += 2) {
    add(even, m);
    add(odd, m + 1);
  }
  if (m < length) add(even, m);
  for (size_t group = 0; group < size_t(Groups); ++group) {
    const SixteenLanes sum = even[group] + odd[group];
    std::memcpy(sums + group * kTargetLanes, &sum, sizeof(sum));
  }
}

// Without predictive commoning: the compiler would otherwise carry the
// overlapping node loads from one step to the next in more registers than
// there are, and spill them on every step.
[[gnu::optimize("no-predictive-commoning")]] void sumSideBySide(const float* nodes, const float* kernel,
                                                                int64_t length, float* sums) {
  // Named sums rather than an array of them: the compiler then keeps all
  // eight in registers.
  using cv::v_float32x4;
  v_float32x4 even0 = cv::v_setzero_f32(), even1 = even0, even2 = even0, even3 = even0;
  v_float32x4 odd0 = even0, odd1 = even0, odd2 = even0, odd3 = even0;
  int64_t m = 0;
  for (; m + 2 <= length; m += 2) {
    const v_float32x4 e = cv::v_setall_f32(kernel[m]);
    const v_float32x4 o = cv::v_setall_f32(kernel[m + 1]);
    const float* at = nodes + m;
    even0 = even0 + cv::v_load(at) * e;
    even1 = even1 + cv::v_load(at + 4) * e;
    even2 = even2 + cv::v_load(at + 8) * e;
    even3 = even3 + cv::v_load(at + 12) * e;
    odd0 = odd0 + cv::v_load(at + 1) * o;
    odd1 = odd1 + cv::v_load(at + 5) * o;
    odd2 = odd2 + cv::v_load(at + 9) * o;
    odd3 = odd3 + cv::v_load(at + 13) * o;
  }
  if (m < length) {
    const v_float32x4 e = cv::v_setall_f32(kernel[m]);
    const float* at = nodes + m;
    even0 = even0 + cv::v_load(at) * e;
    even1 = even1 + cv::v_load(at + 4) * e;
    even2 = even2 + cv::v_load(at + 8) * e;
    even3 = even3 + cv::v_load(at + 12) * e;
  }
  cv::v_store(sums, even0 + odd0);
  cv::v_store(sums + 4, even1 + odd1);
  cv::v_store(sums + 8, even2 + odd2);
  cv::v_store(sums + 12, even3 + odd3);
}

// Groups (one, two or four) of sixteen lanes side by side, on AVX-512 where the
// processor has it.
template <int Groups>
void sumGroupsSideBySide(const float* nodes, const float* kernel, int64_t length, float* sums) {
  static const bool wide = __builtin_cpu_supports("avx512f");
  if (wide) {
    sumSideBySideWide<Groups>(nodes, kernel, length, sums);
    return;
  }
  for (int group = 0; group < Groups; ++group)
    sumSideBySide(nodes + group * kTargetLanes, kernel, length, sums + group * kTargetLanes);
}

// Row ρ, entry m: the kernel between a target ρ units past a node and the
// node m nodes from it (m from −half), a·(2·half + 1) entries.
void buildKernelRows(const Plan& plan, float h, int64_t half, float* rows) {
  const int64_t a = plan.nodeStep;
  const int64_t row = 2 * half + 1;
  const double scale = -1 / (double(h) * h);
  const auto step = double(a);
  for (int64_t rho = 0; rho < a; ++rho) {
    // Whole units from the target to the node of entry e (exact in double),
    // counted in 32 bits so that the loop runs in vector lanes.
    const double farthest = double(rho + half * a);
    float* entries = rows + rho * row;
    for (int e = 0; e < int(row); ++e) {
      const double distance = (farthest - double(e) * step) * plan.unit;
      entries[e] = float(distance * distance * scale);
    }
  }
  cv::hal::exp32f(rows, rows, int(a * row));
  // Nodes beyond the cut-off radius count for nothing: those with
  // |ρ − m·a| > reach, at the ends of each row.
  for (int64_t rho = 0; rho < a; ++rho) {
    const int64_t lowest = -floorDiv(plan.reach - rho, a);
    const int64_t highest = floorDiv(plan.reach + rho, a);
    float* entries = rows + rho * row;
    std::fill(entries, entries + std::clamp<int64_t>(lowest + half, 0, row), 0.0f);
    std::fill(entries + std::clamp<int64_t>(highest + half + 1, 0, row), entries + row, 0.0f);
  }
}

// The kernel rows for this plan: the thread's kept ones where they were built
// for the same grid and bandwidth, otherwise built (kept where they fit).
const float* kernelRows(const Plan& plan, float h, int64_t half, std::vector<float>& own) {
  const bool same = scratch.rowsNodeStep == plan.nodeStep && scratch.rowsReach == plan.reach &&
                    scratch.rowsUnit == plan.unit && scratch.rowsH == h;
  if (same) return scratch.rows.data();
  const size_t size = size_t(plan.nodeStep) * size_t(2 * half + 1);
  float* rows = buffer(scratch.rows, own, size);
  const bool kept = rows == scratch.rows.data();
  // Rebuilt in place: the old key no longer holds, even if building fails.
  if (kept) scratch.rowsReach = -1;
  buildKernelRows(plan, h, half, rows);
  if (kept) {
    scratch.rowsNodeStep = plan.nodeStep;
    scratch.rowsReach = plan.reach;
    scratch.rowsUnit = plan.unit;
    scratch.rowsH = h;
  }
  return rows;
}

void evaluateOnTargets(const Plan& plan, int M, int W, float h, const double* nodes, float* g) {
  const int64_t a = plan.nodeStep;
  const int64_t half = plan.reach / a + 1;
  const int64_t row = 2 * half + 1;
  std::vector<float> ownRows;
  const float* rows = kernelRows(plan, h, half, ownRows);
  // Each set's node weights with a row of zeros either side, so that a
  // target near the ends needs no clamping.
  const int64_t G = plan.nodes;
  const int64_t padded = G + 2 * row;
  std::vector<float> ownWeights;
  float* weights = buffer(scratch.weights, ownWeights, size_t(W) * size_t(padded));
  for (int w = 0; w < W; ++w) {
    float* set = weights + w * padded;
    std::fill(set, set + row, 0.0f);
    for (int64_t k = 0; k < G; ++k) set[row + k] = float(nodes[size_t(w * G + k)]);
    std::fill(set + row + G, set + padded, 0.0f);
  }
  const auto reached = [&](int64_t nearest) { return nearest + half >= 0 && nearest - half <= G - 1; };
  const auto single = [&](int j) {
    const int64_t units = int64_t(j) * plan.targetStep - plan.first * a;
    const int64_t nearest = floorDiv(units, a);
    const int64_t rho = units - nearest * a;
    for (int w = 0; w < W; ++w) {
      g[size_t(w) * size_t(M) + size_t(j)] =
          reached(nearest)
              ? dot(&weights[size_t(w * padded + row + nearest - half)], &rows[size_t(rho * row)], row)
              : 0;
    }
  };
  if (plan.targetStep != 1) {
    for (int j = 0; j < M; ++j) single(j);
    return;
  }
  // A target every unit: the targets a apart share a row and have
  // neighbouring nearest nodes, so kTargetLanes of them are summed side by
  // side, and four or two such groups at once where all are within reach
  // (more sums in flight, the same bits).
  for (int start = 0; start < std::min<int64_t>(a, M); ++start) {
    const int64_t units = start - plan.first * a;
    const int64_t nearest = floorDiv(units, a);
    const float* kernel = &rows[size_t((units - nearest * a) * row)];
    const int count = int((M - start + a - 1) / a);
    // Whether lanes i0 … i0 + lanes − 1 are all targets within reach.
    const auto whole = [&](int i0, int lanes) {
      return i0 + lanes <= count && reached(nearest + i0) && reached(nearest + i0 + lanes - 1);
    };
    const auto sumLanes = [&](int i0, auto lanes) {
      constexpr int kWidth = decltype(lanes)::value;
      for (int w = 0; w < W; ++w) {
        const float* first = &weights[size_t(w * padded + row + nearest + i0 - half)];
        std::array<float, kWidth> sums;
        sumGroupsSideBySide<kWidth / kTargetLanes>(first, kernel, row, sums.data());
        for (int l = 0; l < kWidth; ++l)
          g[size_t(w) * size_t(M) + size_t(start + (i0 + l) * a)] = sums[size_t(l)];
      }
    };
    for (int i4 = 0; i4 < count; i4 += 4 * kTargetLanes) {
      if (whole(i4, 4 * kTargetLanes)) {
        sumLanes(i4, std::integral_constant<int, 4 * kTargetLanes>());
        continue;
      }
      for (int i0 = i4; i0 < std::min(count, i4 + 4 * kTargetLanes); i0 += 2 * kTargetLanes) {
        if (whole(i0, 2 * kTargetLanes)) {
          sumLanes(i0, std::integral_constant<int, 2 * kTargetLanes>());
          continue;
        }
        for (int group = i0; group < std::min(count, i0 + 2 * kTargetLanes); group += kTargetLanes) {
          if (whole(group, kTargetLanes)) {
            sumLanes(group, std::integral_constant<int, kTargetLanes>());
          } else {
            for (int i = group; i < std::min(count, group + kTargetLanes); ++i) single(int(start + i * a));
          }
        }
      }
    }
  }
}

void evaluateAnyTargets(const Plan& plan, int M, int W, float h, const float* y, const double* nodes,
                        float* g) {
  const int64_t G = plan.nodes;
  const double scale = -1 / (double(h) * h);
  std::vector<int64_t> starts(size_t(M) + 1, 0);
  std::vector<int64_t> firsts(size_t(M), 0);
  for (int j = 0; j < M; ++j) {
    const double at = (double(y[j]) - plan.origin) / plan.unit;
    const double low = std::clamp(std::ceil(at - double(plan.reach) - 1), 0.0, double(G));
    const double high = std::clamp(std::floor(at + double(plan.reach) + 1), -1.0, double(G - 1));
    firsts[size_t(j)] = int64_t(low);
    starts[size_t(j) + 1] = starts[size_t(j)] + std::max<int64_t>(0, int64_t(high) - int64_t(low) + 1);
  }
  std::vector<float> kernel(size_t(starts.back()));
  for (int j = 0; j < M; ++j) {
    for (int64_t t = starts[size_t(j)]; t < starts[size_t(j) + 1]; ++t) {
      const int64_t k = firsts[size_t(j)] + t - starts[size_t(j)];
      const double distance = double(y[j]) - (plan.origin + double(k) * plan.unit);
      kernel[size_t(t)] = float(distance * distance * scale);
    }
  }
  cv::hal::exp32f(kernel.data(), kernel.data(), int(kernel.size()));
  std::vector<float> ownWeights;
  float* weights = buffer(scratch.weights, ownWeights, size_t(W) * size_t(G));
  std::transform(nodes, nodes + size_t(W) * size_t(G), weights, [](double v) { return float(v); });
  for (int j = 0; j < M; ++j) {
    const int64_t count = starts[size_t(j) + 1] - starts[size_t(j)];
    for (int w = 0; w < W; ++w) {
      g[size_t(w) * size_t(M) + size_t(j)] = count > 0 ? dot(&weights[size_t(w * G + firsts[size_t(j)])],
                                                             &kernel[size_t(starts[size_t(j)])], count)
                                                       : 0;
    }
  }
}

}  // namespace

FigtreeLinePath figtreeLinePath(int N, int M, int W, const float* x, float h, const float* y, float epsilon) {
  return planFor(N, M, W, x, h, y, epsilon).path;
}

bool figtreeEvaluateLine(int N, int M, int W, const float* x, float h, const float* q, const float* y,
                         float epsilon, float* g) {
  const Plan plan = planFor(N, M, W, x, h, y, epsilon);
  switch (plan.path) {
    case FigtreeLinePath::General:
      return false;
    case FigtreeLinePath::Direct:
      evaluateDirect(N, M, W, x, h, q, y, g);
      return true;
    case FigtreeLinePath::GridOnTargets: {
      std::vector<double> own;
      evaluateOnTargets(plan, M, W, h, spread(plan, N, W, x, q, own), g);
      return true;
    }
    case FigtreeLinePath::GridAnyTargets: {
      std::vector<double> own;
      evaluateAnyTargets(plan, M, W, h, y, spread(plan, N, W, x, q, own), g);
      return true;
    }
  }
  return false;
}

size_t figtreeLineKeptBytes() {
  return (scratch.copies.capacity() + scratch.nodes.capacity()) * sizeof(double) +
         (scratch.weights.capacity() + scratch.rows.capacity() + scratch.gridTargets.capacity()) *
             sizeof(float);
}
