// The Gauss transform with the colour densities' settings (d = 1, 256 targets,
// bandwidth 0.14142136, epsilon 0.01, automatic method, non-uniform
// parameters, per-cluster truncation) beside the direct sum of the same
// points. One thread each. The object extractor runs it on the pixels of a
// disc of radius 80 under a mask, so the sweep goes from a sliver of the
// disc to all of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "extraction/figtree.h"

namespace {

constexpr int kTargets = 256;
constexpr float kH = 0.14142136f;

struct Points {
  std::vector<float> sources;
  std::vector<float> weights;
  std::vector<float> targets;
};

Points makePoints(int count) {
  std::mt19937 random(12);
  std::normal_distribution<float> spread(0, 0.1f);
  Points p;
  for (int i = 0; i < count; ++i)
    p.sources.push_back(std::clamp((i % 3) * 0.3f + 0.2f + spread(random), 0.0f, 1.0f));
  p.weights.assign(size_t(count), 1.0f / float(count));
  for (int j = 0; j < kTargets; ++j) p.targets.push_back(float(j) / 255.0f);
  return p;
}

void BM_FastGaussTransform(benchmark::State& state) {
  const int count = int(state.range(0));
  const Points p = makePoints(count);
  std::vector<float> g(kTargets);
  FigtreeRandom random(1);
  for (auto _ : state) {
    figtree(1, count, kTargets, 1, p.sources.data(), kH, p.weights.data(), p.targets.data(), 0.01f, g.data(),
            FIGTREE_EVAL_AUTO, FIGTREE_PARAM_NON_UNIFORM, FIGTREE_TRUNC_CLUSTER, 0, &random);
    benchmark::DoNotOptimize(g.data());
  }
}

void BM_FastGaussTransform_Reference(benchmark::State& state) {
  const int count = int(state.range(0));
  const Points p = makePoints(count);
  std::vector<float> g(kTargets);
  for (auto _ : state) {
    figtreeEvaluateDirect(1, count, kTargets, p.sources.data(), kH, p.weights.data(), p.targets.data(),
                          g.data());
    benchmark::DoNotOptimize(g.data());
  }
}

// Samples: up to the 20,069 pixels strictly inside a disc of radius 80.
void discSampleCounts(benchmark::internal::Benchmark* benchmark) {
  for (int count : {500, 1000, 2000, 5000, 10000, 15000, 20069}) benchmark->Arg(count);
}

BENCHMARK(BM_FastGaussTransform)->Apply(discSampleCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastGaussTransform_Reference)
    ->Apply(discSampleCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
