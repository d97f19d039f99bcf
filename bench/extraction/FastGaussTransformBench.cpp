// The Gauss transform with the colour densities' settings (d = 1, 256 targets,
// bandwidth 0.14142136, epsilon 0.01, automatic method, non-uniform
// parameters, per-cluster truncation) beside the best direct sum of the same
// points: every core, each band of targets with its distances in a
// vectorised loop, OpenCV's dispatched exp over the row and the weighted sum
// in independent lanes. The object extractor runs it on the pixels of a disc
// of radius 80 under a mask, so the sweep goes from a sliver of the disc to
// all of it. Before timing, the transform's result is held against the
// direct sum: a result outside epsilon stops the benchmark.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/hal.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "extraction/figtree.h"

namespace {

constexpr int kTargets = 256;
constexpr float kH = 0.14142136f;
constexpr float kEpsilon = 0.01f;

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

// Σ_i q_i · exp(−(y_j − x_i)² / h²) for every target, on all cores.
void directSum(const Points& p, float* g, float h = kH) {
  const int count = int(p.sources.size());
  const float scale = -1.0f / (h * h);
  const int bands = std::max(1, std::min(kTargets, cv::getNumThreads()));
  cv::parallel_for_(
      cv::Range(0, bands),
      [&](const cv::Range& range) {
        std::vector<float> terms(static_cast<size_t>(count));
        const int first = range.start * kTargets / bands;
        const int end = range.end * kTargets / bands;
        for (int j = first; j < end; ++j) {
          const float y = p.targets[size_t(j)];
          for (int i = 0; i < count; ++i) {
            const float diff = y - p.sources[size_t(i)];
            terms[size_t(i)] = diff * diff * scale;
          }
          cv::hal::exp32f(terms.data(), terms.data(), count);
          constexpr int kLanes = 16;
          std::array<float, kLanes> lanes{};
          int i = 0;
          for (; i + kLanes <= count; i += kLanes) {
            for (int l = 0; l < kLanes; ++l)
              lanes[size_t(l)] += p.weights[size_t(i + l)] * terms[size_t(i + l)];
          }
          float sum = 0;
          for (; i < count; ++i) sum += p.weights[size_t(i)] * terms[size_t(i)];
          for (float lane : lanes) sum += lane;
          g[j] = sum;
        }
      },
      bands);
}

// Empty when the transform is within epsilon of the direct sum everywhere.
std::string differenceFromDirect(const Points& p, const std::vector<float>& g, float h = kH) {
  std::vector<float> expected(static_cast<size_t>(kTargets));
  directSum(p, expected.data(), h);
  for (int j = 0; j < kTargets; ++j) {
    if (!(std::fabs(g[size_t(j)] - expected[size_t(j)]) <= kEpsilon)) {
      return "target " + std::to_string(j) + ": " + std::to_string(g[size_t(j)]) + " against the direct " +
             std::to_string(expected[size_t(j)]);
    }
  }
  return {};
}

void BM_FastGaussTransform(benchmark::State& state) {
  const int count = int(state.range(0));
  const Points p = makePoints(count);
  std::vector<float> g(kTargets);
  FigtreeRandom random(1);
  const auto transform = [&] {
    return figtree(1, count, kTargets, 1, p.sources.data(), kH, p.weights.data(), p.targets.data(), kEpsilon,
                   g.data(), FIGTREE_EVAL_AUTO, FIGTREE_PARAM_NON_UNIFORM, FIGTREE_TRUNC_CLUSTER, 0, &random);
  };
  if (transform() != 0) {
    state.SkipWithError("the transform failed");
    return;
  }
  if (const std::string difference = differenceFromDirect(p, g); !difference.empty()) {
    state.SkipWithError(difference.c_str());
    return;
  }
  for (auto _ : state) {
    transform();
    benchmark::DoNotOptimize(g.data());
  }
}

// The same transform with nothing kept from the call before: each call
// takes the other of two bandwidths a hair apart, so that the kernel rows and
// the targets' grid check the transform keeps per thread are built again
// every time. The extractor itself passes the same bandwidth and targets on
// every call; this shows what a first call costs.
void BM_FastGaussTransform_NothingKept(benchmark::State& state) {
  const int count = int(state.range(0));
  const Points p = makePoints(count);
  std::vector<float> g(kTargets);
  const std::array<float, 2> bandwidths = {kH, kH * 1.0005f};
  const auto transform = [&](float h) {
    return figtree(1, count, kTargets, 1, p.sources.data(), h, p.weights.data(), p.targets.data(), kEpsilon,
                   g.data());
  };
  for (float h : bandwidths) {
    if (transform(h) != 0) {
      state.SkipWithError("the transform failed");
      return;
    }
    if (const std::string difference = differenceFromDirect(p, g, h); !difference.empty()) {
      state.SkipWithError(difference.c_str());
      return;
    }
  }
  size_t call = 0;
  for (auto _ : state) {
    transform(bandwidths[call++ % 2]);
    benchmark::DoNotOptimize(g.data());
  }
}

void BM_FastGaussTransform_Reference(benchmark::State& state) {
  const int count = int(state.range(0));
  const Points p = makePoints(count);
  std::vector<float> g(kTargets);
  for (auto _ : state) {
    directSum(p, g.data());
    benchmark::DoNotOptimize(g.data());
  }
}

// Samples: up to the 20,069 pixels strictly inside a disc of radius 80.
void discSampleCounts(benchmark::internal::Benchmark* benchmark) {
  for (int count : {500, 1000, 2000, 5000, 10000, 15000, 20069}) benchmark->Arg(count);
}

BENCHMARK(BM_FastGaussTransform)->Apply(discSampleCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastGaussTransform_NothingKept)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FastGaussTransform_Reference)
    ->Apply(discSampleCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
