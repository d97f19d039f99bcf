#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "extraction/FigtreeKdTree.h"
#include "extraction/FigtreeLine.h"
#include "extraction/figtree.h"

namespace {

constexpr float kH = 0.14142136f;  // the density estimators' bandwidth
constexpr float kEpsilon = 0.01f;

struct Problem {
  int d;
  int N;
  int M;
  std::vector<float> x;
  std::vector<float> q;
  std::vector<float> y;
};

// Sources clustered like colour samples, weights summing to 1, targets on a
// grid (d = 1) or random (d = 3).
Problem makeProblem(int d, int N, int M, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> spread(0, 0.08f);
  std::uniform_real_distribution<float> unit(0, 1);
  Problem p{d, N, M, {}, std::vector<float>(size_t(N), 1.0f / float(N)), {}};
  const float modes[3] = {0.2f, 0.55f, 0.8f};
  for (int i = 0; i < N * d; ++i) p.x.push_back(std::clamp(modes[random() % 3] + spread(random), 0.0f, 1.0f));
  for (int j = 0; j < M * d; ++j) p.y.push_back(d == 1 ? float(j) / float(M - 1) : unit(random));
  return p;
}

std::vector<float> direct(const Problem& p) {
  std::vector<float> g(size_t(p.M));
  EXPECT_EQ(figtreeEvaluateDirect(p.d, p.N, p.M, p.x.data(), kH, p.q.data(), p.y.data(), g.data()), 0);
  return g;
}

TEST(FastGaussTransformTest, EveryMethodStaysWithinEpsilonOfTheDirectSum) {
  struct Case {
    int d;
    int N;
    int M;
    int method;
    int truncation;
  };
  const Case cases[] = {
      {1, 100000, 256, FIGTREE_EVAL_AUTO, FIGTREE_TRUNC_CLUSTER},
      {1, 20000, 256, FIGTREE_EVAL_IFGT, FIGTREE_TRUNC_CLUSTER},
      {1, 20000, 256, FIGTREE_EVAL_IFGT, FIGTREE_TRUNC_POINT},
      {1, 20000, 256, FIGTREE_EVAL_IFGT, FIGTREE_TRUNC_MAX},
      {1, 20000, 256, FIGTREE_EVAL_IFGT_TREE, FIGTREE_TRUNC_POINT},
      {1, 5000, 256, FIGTREE_EVAL_DIRECT_TREE, 0},
      {1, 5000, 256, FIGTREE_EVAL_DIRECT, 0},
      {3, 3000, 400, FIGTREE_EVAL_AUTO, FIGTREE_TRUNC_CLUSTER},
      {3, 3000, 400, FIGTREE_EVAL_IFGT, FIGTREE_TRUNC_CLUSTER},
      {3, 3000, 400, FIGTREE_EVAL_IFGT_TREE, FIGTREE_TRUNC_CLUSTER},
      {3, 3000, 400, FIGTREE_EVAL_IFGT_TREE, FIGTREE_TRUNC_MAX},
      {3, 3000, 400, FIGTREE_EVAL_DIRECT_TREE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d << " N " << c.N << " method " << c.method << " truncation "
                                    << c.truncation);
    const Problem p = makeProblem(c.d, c.N, c.M, unsigned(c.N + c.method));
    const std::vector<float> expected = direct(p);
    std::vector<float> g(size_t(c.M), -1.0f);
    FigtreeRandom random(3);
    ASSERT_EQ(figtree(c.d, c.N, c.M, 1, p.x.data(), kH, p.q.data(), p.y.data(), kEpsilon, g.data(), c.method,
                      FIGTREE_PARAM_NON_UNIFORM, c.truncation, 0, &random),
              0);
    for (int j = 0; j < c.M; ++j) ASSERT_NEAR(g[size_t(j)], expected[size_t(j)], kEpsilon) << "target " << j;
  }
}

// The automatic choice over the sample counts the object extractor meets and
// other bandwidths and tolerances: every result within epsilon times the
// total weight of the direct sum, with weights that are not all equal.
TEST(FastGaussTransformTest, AutomaticChoiceKeepsTheBoundAcrossSizesAndBandwidths) {
  for (int N : {500, 2000, 20069}) {
    Problem p = makeProblem(1, N, 256, unsigned(N));
    double total = 0;
    for (int i = 0; i < N; ++i) total += p.q[size_t(i)] = float(1 + i % 7) / float(4 * N);
    for (float h : {0.05f, kH, 0.3f}) {
      std::vector<float> expected(256);
      ASSERT_EQ(figtreeEvaluateDirect(1, N, 256, p.x.data(), h, p.q.data(), p.y.data(), expected.data()), 0);
      for (float epsilon : {0.01f, 0.001f}) {
        SCOPED_TRACE(testing::Message() << "N " << N << " h " << h << " epsilon " << epsilon);
        std::vector<float> g(256, -1.0f);
        FigtreeRandom random(5);
        ASSERT_EQ(figtree(1, N, 256, 1, p.x.data(), h, p.q.data(), p.y.data(), epsilon, g.data(),
                          FIGTREE_EVAL_AUTO, FIGTREE_PARAM_NON_UNIFORM, FIGTREE_TRUNC_CLUSTER, 0, &random),
                  0);
        for (int j = 0; j < 256; ++j)
          ASSERT_NEAR(g[size_t(j)], expected[size_t(j)], epsilon * total) << "target " << j;
      }
    }
  }
}

// The automatic method on a line: every path it takes (the grid laid on the
// targets' grid, the grid evaluated at any targets, the plain sum, the
// general methods) within epsilon times the total absolute weight of the
// exact sum, for targets finer and coarser than the grid or out of reach,
// unequal and signed weights, sources all equal, evenly spaced or alone, and
// two weight sets; and without a draw from the generator where it stays on
// the line.
TEST(FastGaussTransformTest, PointsOnALineKeepTheBoundOnEveryPath) {
  enum class Sources { Colours, Equal, Even };
  enum class Targets { Grid, Random, Coarse, Far };
  enum class Weights { Equal, Unequal, Signed };
  struct Case {
    const char* name;
    int N;
    int M;
    int W;
    float h;
    float epsilon;
    Sources sources;
    Targets targets;
    Weights weights;
    FigtreeLinePath path;
  };
  using P = FigtreeLinePath;
  const Case cases[] = {
      {"colour samples", 20069, 256, 1, kH, 0.01f, Sources::Colours, Targets::Grid, Weights::Equal,
       P::GridOnTargets},
      {"narrow, tight, signed", 5000, 256, 1, 0.05f, 0.001f, Sources::Colours, Targets::Grid, Weights::Signed,
       P::GridOnTargets},
      {"wide, unequal", 3000, 256, 1, 0.3f, 0.01f, Sources::Colours, Targets::Grid, Weights::Unequal,
       P::GridOnTargets},
      {"targets coarser than the grid", 4000, 12, 1, 0.05f, 0.01f, Sources::Colours, Targets::Coarse,
       Weights::Unequal, P::GridOnTargets},
      {"targets out of reach", 4000, 256, 1, kH, 0.01f, Sources::Colours, Targets::Far, Weights::Equal,
       P::GridOnTargets},
      {"targets anywhere", 6000, 256, 1, kH, 0.001f, Sources::Colours, Targets::Random, Weights::Signed,
       P::GridAnyTargets},
      {"all sources equal", 3000, 256, 1, kH, 0.01f, Sources::Equal, Targets::Grid, Weights::Unequal,
       P::GridAnyTargets},
      {"evenly spaced sources", 1000, 256, 1, 0.02f, 0.01f, Sources::Even, Targets::Random, Weights::Equal,
       P::GridAnyTargets},
      {"two weight sets", 4000, 256, 2, kH, 0.01f, Sources::Colours, Targets::Grid, Weights::Signed,
       P::GridOnTargets},
      {"one source", 1, 256, 1, kH, 0.01f, Sources::Colours, Targets::Grid, Weights::Equal, P::Direct},
      {"few sources, targets anywhere", 12, 256, 2, kH, 0.01f, Sources::Colours, Targets::Random,
       Weights::Signed, P::Direct},
      {"epsilon finer than the grid serves", 800, 256, 1, kH, 1e-5f, Sources::Colours, Targets::Grid,
       Weights::Unequal, P::Direct},
      {"many sources, epsilon finer than the grid serves", 20000, 256, 1, kH, 1e-5f, Sources::Colours,
       Targets::Grid, Weights::Equal, P::General},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p = makeProblem(1, c.N, c.M, unsigned(c.N));
    std::mt19937 draw(unsigned(c.N) + 1);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < c.N; ++i) {
      if (c.sources == Sources::Equal) p.x[size_t(i)] = 0.4f;
      if (c.sources == Sources::Even) p.x[size_t(i)] = float(i) / float(c.N);
    }
    for (int j = 0; j < c.M; ++j) {
      if (c.targets == Targets::Random) p.y[size_t(j)] = unit(draw);
      if (c.targets == Targets::Far) p.y[size_t(j)] = 3 + float(j) / 255;
    }
    std::vector<float> weights;
    for (int w = 0; w < c.W; ++w) {
      for (int i = 0; i < c.N; ++i) {
        const float base = c.weights == Weights::Equal ? 1.0f : float(1 + (i + w) % 7);
        const float sign = c.weights == Weights::Signed && (i + 2 * w) % 5 == 0 ? -1.0f : 1.0f;
        weights.push_back(sign * base / float(c.N));
      }
    }
    EXPECT_EQ(figtreeLinePath(c.N, c.M, c.W, p.x.data(), c.h, p.y.data(), c.epsilon), c.path);
    std::vector<float> g(size_t(c.W) * size_t(c.M), -1.0f);
    FigtreeRandom random(9);
    ASSERT_EQ(figtree(1, c.N, c.M, c.W, p.x.data(), c.h, weights.data(), p.y.data(), c.epsilon, g.data(),
                      FIGTREE_EVAL_AUTO, FIGTREE_PARAM_NON_UNIFORM, FIGTREE_TRUNC_CLUSTER, 0, &random),
              0);
    if (c.path != P::General) {
      EXPECT_EQ(random, FigtreeRandom(9)) << "a draw on the line";
      std::vector<float> again(g.size(), -1.0f);
      ASSERT_EQ(
          figtree(1, c.N, c.M, c.W, p.x.data(), c.h, weights.data(), p.y.data(), c.epsilon, again.data()), 0);
      EXPECT_EQ(again, g) << "the same sum twice";
    }
    for (int w = 0; w < c.W; ++w) {
      double total = 0;
      for (int i = 0; i < c.N; ++i) total += std::fabs(weights[size_t(w * c.N + i)]);
      for (int j = 0; j < c.M; ++j) {
        double exact = 0;
        for (int i = 0; i < c.N; ++i) {
          const double diff = double(p.y[size_t(j)]) - p.x[size_t(i)];
          exact += weights[size_t(w * c.N + i)] * std::exp(-diff * diff / (double(c.h) * c.h));
        }
        ASSERT_NEAR(g[size_t(w * c.M + j)], exact, c.epsilon * total) << "set " << w << " target " << j;
      }
    }
  }
  // A source that is not a number leaves the line to the general methods.
  std::vector<float> x = {0.2f, std::nanf(""), 0.5f};
  const std::vector<float> y = {0, 0.5f, 1};
  EXPECT_EQ(figtreeLinePath(3, 3, 1, x.data(), kH, y.data(), kEpsilon), FigtreeLinePath::General);
  x[1] = std::numeric_limits<float>::infinity();
  EXPECT_EQ(figtreeLinePath(3, 3, 1, x.data(), kH, y.data(), kEpsilon), FigtreeLinePath::General);
}

// The plan reads every source and every target wherever it sits in the
// scans' blocks and their tails: a source that is not a number or lies far
// beyond the others, or a target off the targets' grid or not a number (which
// must not be summed as if it sat on the grid), at any position.
TEST(FastGaussTransformTest, PointsOnALinePlanSeesEverySourceAndTarget) {
  for (int N : {3, 4, 9, 2000, 2003}) {
    for (int at : {0, 1, N / 2, N - 2, N - 1}) {
      SCOPED_TRACE(testing::Message() << "N " << N << " source " << at);
      Problem p = makeProblem(1, N, 256, unsigned(N));
      EXPECT_NE(figtreeLinePath(N, 256, 1, p.x.data(), kH, p.y.data(), kEpsilon), FigtreeLinePath::General);
      for (float odd : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        std::vector<float> x = p.x;
        x[size_t(at)] = odd;
        EXPECT_EQ(figtreeLinePath(N, 256, 1, x.data(), kH, p.y.data(), kEpsilon), FigtreeLinePath::General);
      }
      // A heavy source beyond the targets' reach of the others: missed by
      // the range, it would be placed on the last node, next to the targets.
      p.x[size_t(at)] = 1.7f;
      p.q[size_t(at)] = 1;
      std::vector<float> g(256, -1.0f);
      ASSERT_EQ(figtree(1, N, 256, 1, p.x.data(), kH, p.q.data(), p.y.data(), kEpsilon, g.data()), 0);
      const std::vector<float> expected = direct(p);
      double total = 0;
      for (float w : p.q) total += w;
      for (int j = 0; j < 256; ++j) ASSERT_NEAR(g[size_t(j)], expected[size_t(j)], kEpsilon * total) << j;
    }
  }
  for (int M : {5, 8, 33, 256}) {
    for (int at : {0, 1, M / 2, M - 2, M - 1}) {
      SCOPED_TRACE(testing::Message() << "M " << M << " target " << at);
      Problem p = makeProblem(1, 4000, M, 7);
      EXPECT_EQ(figtreeLinePath(4000, M, 1, p.x.data(), kH, p.y.data(), kEpsilon),
                FigtreeLinePath::GridOnTargets);
      for (float moved : {p.y[size_t(at)] + 0.001f, std::nanf("")}) {
        std::vector<float> y = p.y;
        y[size_t(at)] = moved;
        EXPECT_NE(figtreeLinePath(4000, M, 1, p.x.data(), kH, y.data(), kEpsilon),
                  FigtreeLinePath::GridOnTargets);
      }
    }
  }
}

// The line's working memory and kernel rows stay with each thread from one
// call to the next: a call after others of other sizes, weight sets, grids
// and bandwidths gives the same bits as the same call on a thread that has
// made none. The fresh results come from new threads; the reused ones from
// this thread, through the cases forwards and then backwards, so that every
// case follows both a larger and a smaller one.
TEST(FastGaussTransformTest, PointsOnALineGiveTheSameBitsAfterOtherCalls) {
  enum class Sources { Colours, Middle, Wide };
  struct Case {
    const char* name;
    int N, M, W;  // sources, targets, weight sets
    float h, epsilon;
    Sources sources;
    bool randomTargets;
    float targetsEnd;  // targets from 0 to here
    FigtreeLinePath path;
  };
  using P = FigtreeLinePath;
  const Case cases[] = {
      {"colour samples", 500, 256, 1, kH, 0.01f, Sources::Colours, false, 1, P::GridOnTargets},
      // The same grid, step and cut-off as the case before: only the
      // bandwidth tells their kernels apart.
      {"a slightly wider bandwidth", 500, 256, 1, kH * 1.0005f, 0.01f, Sources::Colours, false, 1,
       P::GridOnTargets},
      {"sources in the middle, targets beyond them", 300, 256, 2, 0.05f, 0.01f, Sources::Middle, false, 1,
       P::GridOnTargets},
      {"more nodes than a thread keeps", 20000, 1000, 6, 0.01f, 0.01f, Sources::Wide, true, 5,
       P::GridAnyTargets},
      {"targets anywhere", 6000, 256, 1, kH, 0.001f, Sources::Colours, true, 1, P::GridAnyTargets},
      {"sources spread in bands", 70000, 256, 2, kH, 0.01f, Sources::Colours, false, 1, P::GridOnTargets},
      {"few sources", 12, 256, 2, kH, 0.01f, Sources::Colours, true, 1, P::Direct},
      {"targets coarser than the grid", 4000, 12, 1, 0.05f, 0.01f, Sources::Colours, false, 1,
       P::GridOnTargets},
  };
  struct Input {
    std::vector<float> x;
    std::vector<float> q;
    std::vector<float> y;
  };
  std::vector<Input> inputs;
  for (const Case& c : cases) {
    Problem p = makeProblem(1, c.N, c.M, unsigned(c.N + c.W));
    std::mt19937 draw(unsigned(c.M));
    std::uniform_real_distribution<float> unit(0, 1);
    for (float& x : p.x) {
      if (c.sources == Sources::Middle) x = 0.45f + 0.1f * unit(draw);
      if (c.sources == Sources::Wide) x = 5 * unit(draw);
    }
    for (int j = 0; j < c.M; ++j)
      p.y[size_t(j)] = c.targetsEnd * (c.randomTargets ? unit(draw) : float(j) / float(c.M - 1));
    Input in{p.x, {}, p.y};
    for (int i = 0; i < c.N * c.W; ++i) in.q.push_back((unit(draw) - 0.2f) / float(c.N));
    EXPECT_EQ(figtreeLinePath(c.N, c.M, c.W, in.x.data(), c.h, in.y.data(), c.epsilon), c.path) << c.name;
    inputs.push_back(std::move(in));
  }
  const auto run = [&](size_t at) {
    const Case& c = cases[at];
    const Input& in = inputs[at];
    std::vector<float> g(size_t(c.W) * size_t(c.M), -1.0f);
    EXPECT_EQ(figtree(1, c.N, c.M, c.W, in.x.data(), c.h, in.q.data(), in.y.data(), c.epsilon, g.data()), 0)
        << c.name;
    return g;
  };
  std::vector<std::vector<float>> fresh(std::size(cases));
  for (size_t at = 0; at < std::size(cases); ++at) std::thread([&] { fresh[at] = run(at); }).join();
  std::vector<size_t> order(std::size(cases));
  for (size_t at = 0; at < order.size(); ++at) order[at] = at;
  for (bool backwards : {false, true}) {
    if (backwards) std::reverse(order.begin(), order.end());
    for (size_t at : order) {
      SCOPED_TRACE(testing::Message() << cases[at].name << (backwards ? ", backwards" : ", forwards"));
      const std::vector<float> g = run(at);
      ASSERT_EQ(g.size(), fresh[at].size());
      for (size_t k = 0; k < g.size(); ++k) {
        ASSERT_EQ(std::memcmp(&g[k], &fresh[at][k], sizeof(float)), 0)
            << "entry " << k << ": " << g[k] << " against " << fresh[at][k] << " on a fresh thread";
      }
    }
  }
}

// A call with many weight sets over many nodes needs tens of megabytes of
// working memory; the thread keeps little of it afterwards, and gives the
// same bits when it calls again.
TEST(FastGaussTransformTest, PointsOnALineKeepLittleMemoryAfterALargeCall) {
  constexpr int kN = 20000;
  constexpr int kM = 256;
  constexpr int kW = 200;
  constexpr float kNarrow = 0.01f;
  std::mt19937 draw(4);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<float> x(kN);
  for (float& v : x) v = 5 * unit(draw);
  std::vector<float> q(size_t(kN) * kW);
  for (float& v : q) v = unit(draw) / kN;
  std::vector<float> y(kM);
  for (float& v : y) v = 5 * unit(draw);
  ASSERT_EQ(figtreeLinePath(kN, kM, kW, x.data(), kNarrow, y.data(), kEpsilon),
            FigtreeLinePath::GridAnyTargets);
  std::vector<float> first(size_t(kM) * kW);
  std::vector<float> again(first.size());
  size_t kept = 0;
  std::thread([&] {
    ASSERT_EQ(figtree(1, kN, kM, kW, x.data(), kNarrow, q.data(), y.data(), kEpsilon, first.data()), 0);
    kept = figtreeLineKeptBytes();
    ASSERT_EQ(figtree(1, kN, kM, kW, x.data(), kNarrow, q.data(), y.data(), kEpsilon, again.data()), 0);
  }).join();
  // Four copies of a pair per node and set, in double precision: about 48 MB here.
  EXPECT_LT(kept, size_t(4) << 20);
  EXPECT_EQ(std::memcmp(first.data(), again.data(), first.size() * sizeof(float)), 0);
}

TEST(FastGaussTransformTest, EdgeCases) {
  struct Case {
    const char* name;
    int N;
    int W;
    bool identical;
    int method;
    int truncation;
  };
  const Case cases[] = {
      {"identical sources, automatic", 3000, 1, true, FIGTREE_EVAL_AUTO, FIGTREE_TRUNC_CLUSTER},
      {"identical sources: one term per cluster", 3000, 1, true, FIGTREE_EVAL_IFGT, FIGTREE_TRUNC_CLUSTER},
      {"few sources, automatic", 60, 1, false, FIGTREE_EVAL_AUTO, FIGTREE_TRUNC_CLUSTER},
      {"two weight sets with cluster truncation", 4000, 2, false, FIGTREE_EVAL_IFGT, FIGTREE_TRUNC_CLUSTER},
      {"two weight sets, tree", 4000, 2, false, FIGTREE_EVAL_IFGT_TREE, FIGTREE_TRUNC_POINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p = makeProblem(1, c.N, 256, 17);
    if (c.identical) std::fill(p.x.begin(), p.x.end(), 0.4f);
    std::vector<float> weights = p.q;
    for (int i = 0; i < c.N && c.W == 2; ++i) weights.push_back(i % 2 ? 2.0f / float(c.N) : 0.0f);
    std::vector<float> g(size_t(c.W) * 256);
    FigtreeRandom random(8);
    ASSERT_EQ(figtree(1, c.N, 256, c.W, p.x.data(), kH, weights.data(), p.y.data(), kEpsilon, g.data(),
                      c.method, FIGTREE_PARAM_NON_UNIFORM, c.truncation, 0, &random),
              0);
    for (int w = 0; w < c.W; ++w) {
      Problem set = p;
      set.q.assign(weights.begin() + w * c.N, weights.begin() + (w + 1) * c.N);
      const std::vector<float> expected = direct(set);
      for (int j = 0; j < 256; ++j) ASSERT_NEAR(g[size_t(w * 256 + j)], expected[size_t(j)], kEpsilon);
    }
  }
  {
    SCOPED_TRACE("no generator given: one seeded from the clock");
    const Problem p = makeProblem(1, 4000, 256, 5);
    std::vector<float> g(256);
    ASSERT_EQ(figtree(1, p.N, 256, 1, p.x.data(), kH, p.q.data(), p.y.data(), kEpsilon, g.data(),
                      FIGTREE_EVAL_IFGT, FIGTREE_PARAM_NON_UNIFORM, FIGTREE_TRUNC_CLUSTER, 0, nullptr),
              0);
    const std::vector<float> expected = direct(p);
    for (int j = 0; j < 256; ++j) ASSERT_NEAR(g[size_t(j)], expected[size_t(j)], kEpsilon);
  }
  // Method 5 evaluates nothing; a failing automatic choice answers -1.
  const Problem p = makeProblem(1, 100, 256, 2);
  std::vector<float> g(256, -1.0f);
  EXPECT_EQ(figtree(1, 100, 256, 1, p.x.data(), kH, p.q.data(), p.y.data(), kEpsilon, g.data(), 5), 0);
  EXPECT_EQ(figtree(1, 0, 256, 1, p.x.data(), kH, p.q.data(), p.y.data(), kEpsilon, g.data()), -1);
  EXPECT_EQ(figtree(1, 100, 256, 1, p.x.data(), kH, p.q.data(), p.y.data(), -1, g.data()), -1);
  for (float v : g) EXPECT_EQ(v, -1.0f);
}

TEST(FastGaussTransformTest, AutomaticChoiceFollowsTheCosts) {
  FigtreeRandom random(4);
  for (int N : {200, 100000}) {
    const Problem p = makeProblem(1, N, 256, 9);
    int method = -1;
    float costs[4] = {};
    FigtreeClusterData data;
    ASSERT_EQ(figtreeChooseMethodByCost(1, N, 256, 1, p.x.data(), kH, p.y.data(), kEpsilon,
                                        FIGTREE_PARAM_NON_UNIFORM, 0, &method, costs, &data, random),
              0);
    float best = costs[0];
    int expected = FIGTREE_EVAL_DIRECT;
    for (int m : {FIGTREE_EVAL_DIRECT_TREE, FIGTREE_EVAL_IFGT, FIGTREE_EVAL_IFGT_TREE}) {
      const float cost = costs[m == FIGTREE_EVAL_DIRECT_TREE ? 2 : m == FIGTREE_EVAL_IFGT ? 1 : 3];
      if (cost >= 0 && cost < best) {
        best = cost;
        expected = m;
      }
    }
    EXPECT_EQ(method, expected) << N;
    EXPECT_EQ(costs[0], float(256.0 * N * 34 + 1));
    if (costs[1] >= 0) {
      EXPECT_TRUE(data.filled());
    }
  }
}

// Without costs to report, the choice may skip estimating the direct tree
// sum when its cheapest case already loses; the method, the clustering and
// the draws after it must stay those of the full estimate.
TEST(FastGaussTransformTest, AutomaticChoiceIsTheSameWithoutItsCosts) {
  struct Case {
    int N;
    float h;
  };
  for (const Case c : {Case{200, kH}, Case{20069, kH}, Case{20000, 0.004f}, Case{3000, 0.02f}}) {
    SCOPED_TRACE(testing::Message() << "N " << c.N << " h " << c.h);
    const Problem p = makeProblem(1, c.N, 256, 11);
    const auto choose = [&](bool withCosts, FigtreeClusterData& data, FigtreeRandom& random) {
      int method = -1;
      float costs[4] = {};
      EXPECT_EQ(figtreeChooseMethodByCost(1, c.N, 256, 1, p.x.data(), c.h, p.y.data(), kEpsilon,
                                          FIGTREE_PARAM_NON_UNIFORM, 0, &method, withCosts ? costs : nullptr,
                                          &data, random),
                0);
      return method;
    };
    FigtreeRandom fullDraws(6);
    FigtreeRandom quickDraws(6);
    FigtreeClusterData full;
    FigtreeClusterData quick;
    EXPECT_EQ(choose(false, quick, quickDraws), choose(true, full, fullDraws));
    EXPECT_EQ(quick.clusterIndex, full.clusterIndex);
    EXPECT_EQ(quick.clusterCenters, full.clusterCenters);
    EXPECT_EQ(quickDraws(), fullDraws());
  }
}

TEST(FastGaussTransformTest, TruncationNumbersAndParameters) {
  struct Case {
    float rx;
    int p;
    float bound;
  };
  // Computed independently in double precision.
  for (const Case c :
       {Case{0, 1, 0}, Case{0.05f, 5, 0.0034418f}, Case{0.1f, 9, 0.0095570f}, Case{0.3f, 47, 0.0050509f}}) {
    int p = 0;
    float bound = -1;
    ASSERT_EQ(figtreeChooseTruncationNumber(1, kH, kEpsilon, c.rx, 1, &p, &bound), 0);
    EXPECT_EQ(p, c.p) << c.rx;
    EXPECT_NEAR(bound, c.bound, 1e-5f) << c.rx;
  }
  int p = 0;
  EXPECT_EQ(figtreeChooseTruncationNumber(1, kH, kEpsilon, -0.1f, 1, &p, nullptr), -1);

  // The uniform choice: the cheapest k over all cluster counts, whatever its bound.
  int K = 0;
  int pMax = 0;
  float r = 0;
  float bound = 0;
  ASSERT_EQ(figtreeChooseParametersUniform(1, kH, kEpsilon, 1, 30, &K, &pMax, &r, &bound), 0);
  EXPECT_NEAR(r, kH * std::sqrt(std::log(100.0f)), 1e-6f);
  EXPECT_GT(K, 1);
  EXPECT_LE(bound, kEpsilon);
  EXPECT_EQ(figtreeChooseParametersUniform(1, kH, -1, 0, 30, &K, &pMax, &r, &bound), -1);

  // The non-uniform choice on sources that form two tight groups far apart:
  // two clusters of radius 0 need one term.
  const std::vector<float> x = {0.1f, 0.1f, 0.1f, 0.9f, 0.9f};
  FigtreeRandom random(1);
  ASSERT_EQ(
      figtreeChooseParametersNonUniform(1, 5, x.data(), kH, kEpsilon, 5, 0.8f, &K, &pMax, &r, &bound, random),
      0);
  EXPECT_EQ(K, 2);
  EXPECT_EQ(pMax, 1);
  EXPECT_EQ(bound, 0);
}

TEST(FastGaussTransformTest, KCenterClusteringOfSeparateGroups) {
  const std::vector<float> x = {0, 0.1f, 0.2f, 10, 10.1f, 20};
  for (unsigned seed : {1u, 2u, 3u}) {
    FigtreeRandom random(seed);
    int K = 0;
    float rx = 0;
    std::vector<int> index(6);
    std::vector<float> centres(3);
    std::vector<int> counts(3);
    std::vector<float> radii(3);
    ASSERT_EQ(figtreeKCenterClustering(1, 6, x.data(), 3, &K, &rx, index.data(), centres.data(),
                                       counts.data(), radii.data(), random),
              0);
    ASSERT_EQ(K, 3);
    std::set<std::pair<int, int>> groups;  // (mean × 100, members)
    for (int k = 0; k < 3; ++k)
      groups.insert({int(std::lround(centres[size_t(k)] * 100)), counts[size_t(k)]});
    EXPECT_EQ(groups, (std::set<std::pair<int, int>>{{10, 3}, {1005, 2}, {2000, 1}}));
    EXPECT_EQ(index[0], index[2]);
    EXPECT_EQ(index[3], index[4]);
    EXPECT_NE(index[0], index[5]);
    EXPECT_LE(rx, 0.2f + 1e-6f);
  }
  // Identical sources stop after one cluster of radius 0.
  const std::vector<float> same(8, 0.5f);
  FigtreeRandom random(5);
  int K = 0;
  float rx = -1;
  std::vector<int> index(8);
  std::vector<float> centres(4);
  std::vector<int> counts(4);
  std::vector<float> radii(4);
  ASSERT_EQ(figtreeKCenterClustering(1, 8, same.data(), 4, &K, &rx, index.data(), centres.data(),
                                     counts.data(), radii.data(), random),
            0);
  EXPECT_EQ(K, 1);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(counts[0], 8);
}

// Points on a line are clustered without walking member lists; the same
// points with a zero second coordinate take the walk. Both must make the same
// clusters, ties for the farthest member included: quantised values give many
// equal distances, and symmetric ones about a seed.
TEST(FastGaussTransformTest, KCenterClusteringOnALineMatchesTheWalk) {
  struct Case {
    int N;
    int levels;  // 0: continuous values
    int kMax;
  };
  for (const Case c : {Case{2000, 0, 40}, Case{3000, 256, 60}, Case{500, 9, 12}, Case{64, 0, 64},
                       Case{100000, 0, 48}, Case{60000, 256, 30}}) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      std::mt19937 draw(seed * 7 + unsigned(c.N));
      std::normal_distribution<float> spread(0, 0.1f);
      std::vector<float> line;
      for (int i = 0; i < c.N; ++i) {
        float v = std::clamp((i % 3) * 0.3f + 0.2f + spread(draw), 0.05f, 1.0f);
        if (c.levels > 0) v = std::round(v * float(c.levels - 1)) / float(c.levels - 1);
        line.push_back(v);
      }
      std::vector<float> plane;
      for (float v : line) plane.insert(plane.end(), {v, 0.0f});
      struct Result {
        int K = 0;
        float rx = 0;
        std::vector<int> index, counts;
        std::vector<float> centres, radii;
      };
      const auto cluster = [&](int d, const std::vector<float>& x) {
        Result r;
        r.index.resize(size_t(c.N));
        r.counts.resize(size_t(c.kMax));
        r.centres.resize(size_t(c.kMax) * size_t(d));
        r.radii.resize(size_t(c.kMax));
        FigtreeRandom random(seed);
        EXPECT_EQ(figtreeKCenterClustering(d, c.N, x.data(), c.kMax, &r.K, &r.rx, r.index.data(),
                                           r.centres.data(), r.counts.data(), r.radii.data(), random),
                  0);
        return r;
      };
      const Result fast = cluster(1, line);
      const Result walk = cluster(2, plane);
      ASSERT_EQ(fast.K, walk.K) << c.N << " " << seed;
      EXPECT_EQ(fast.rx, walk.rx);
      EXPECT_EQ(fast.index, walk.index) << c.N << " " << seed;
      EXPECT_EQ(fast.counts, walk.counts);
      EXPECT_EQ(fast.radii, walk.radii);
      for (int k = 0; k < fast.K; ++k)
        EXPECT_NEAR(fast.centres[size_t(k)], walk.centres[size_t(k) * 2], 1e-6f);
    }
  }
}

TEST(FastGaussTransformTest, MonomialsAndConstantsInGradedOrder) {
  EXPECT_EQ(figtreeNchoosek(4, 2), 6);
  EXPECT_EQ(figtreeNchoosek(102, 1), 102);
  const float v[2] = {3, 5};
  float monomials[6];
  float constants[6];
  figtreeComputeMonomials(2, v, 3, monomials);
  figtreeComputeConstants(2, 3, constants);
  EXPECT_EQ(std::vector<float>(monomials, monomials + 6), (std::vector<float>{1, 3, 5, 9, 15, 25}));
  EXPECT_EQ(std::vector<float>(constants, constants + 6), (std::vector<float>{1, 2, 2, 2, 4, 2}));
}

TEST(FastGaussTransformTest, FixedRadiusSearchCountsWritesAndCosts) {
  // One point: the root is a leaf; a point's sum stops once above the radius.
  const float one[3] = {0, 0, 0};
  const FigtreeKdTree single(one, 1, 3);
  struct Case {
    float query[3];
    int count;
    int64_t visits;
  };
  for (const Case& c : {Case{{2, 0, 0}, 0, 2 + 5}, Case{{0.5f, 0.5f, 0.5f}, 1, 2 + 15},
                        Case{{0, 0, 2}, 0, 2 + 15}, Case{{1, 0, 0}, 1, 2 + 15}}) {
    int64_t visits = 0;
    EXPECT_EQ(single.annkFRSearchCounted(c.query, 0, nullptr, nullptr, &visits, 1, 0), c.count);
    EXPECT_EQ(visits, c.visits);
  }
  // Two points: one inner node; the far leaf is pruned.
  const float two[6] = {0, 0, 0, 10, 0, 0};
  const FigtreeKdTree pair(two, 2, 3);
  const float near[3] = {0.1f, 0, 0};
  int64_t visits = 0;
  EXPECT_EQ(pair.annkFRSearchCounted(near, 0, nullptr, nullptr, &visits, 1, 0), 1);
  EXPECT_EQ(visits, 2 + 13 + 15);

  // Hits beyond the capacity are counted, not written.
  std::vector<float> line;
  for (int i = 0; i < 16; ++i) line.push_back(float(i));
  const FigtreeKdTree tree(line.data(), 16, 1);
  const float query = 7.5f;
  int indices[3] = {-1, -1, -1};
  float distances[3] = {-1, -1, -1};
  EXPECT_EQ(tree.annkFRSearchDirect(&query, 2, indices, distances, 2.25f, 0), 4);
  EXPECT_EQ(indices[2], -1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(distances[i], (float(indices[i]) - 7.5f) * (float(indices[i]) - 7.5f), 1e-6f);
    EXPECT_GE(indices[i], 6);
    EXPECT_LE(indices[i], 9);
  }
  EXPECT_EQ(tree.annkFRSearchDirect(&query, 16, nullptr, nullptr, 0.2f, 0), 0);
}

}  // namespace
