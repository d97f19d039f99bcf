// Both matting methods on a 1600 x 1600 picture (a soft-edged disc with its
// own texture on a textured background) with a 20-pixel unknown band along
// the edge, beside OpenCV's information-flow matting of the same picture and
// trimap. The reference takes tens of seconds and about 1 GB: one iteration.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
// The alpha matting header needs the core header first.
#include <opencv2/alphamat.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "extraction/SharedSamplingSolver.h"
#include "extraction/globalmatting.h"
#include "support/BenchMain.h"

namespace {

constexpr int kSide = 1600;
constexpr double kRadius = 560;
constexpr double kBand = 10;  // half the unknown band

struct Picture {
  cv::Mat image;
  cv::Mat trimap;
};

const Picture& picture() {
  static const Picture made = [] {
    Picture p{cv::Mat(kSide, kSide, CV_8UC3), cv::Mat(kSide, kSide, CV_8UC1)};
    cv::Mat noise(kSide, kSide, CV_8UC1);
    cv::randu(noise, 0, 24);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const double d = std::hypot(x - kSide / 2.0, y - kSide / 2.0);
        const double a = std::clamp((kRadius - d) / 6 + 0.5, 0.0, 1.0);
        const double stripes = 20 * std::sin(x * 0.07) * std::cos(y * 0.05);
        const double n = noise.at<uint8_t>(y, x);
        const double front[3] = {200 + stripes, 120 + n, 60 - stripes};
        const double back[3] = {40 + n, 110 + stripes, 170 + n - stripes};
        cv::Vec3b& out = p.image.at<cv::Vec3b>(y, x);
        for (int k = 0; k < 3; ++k) out[k] = cv::saturate_cast<uint8_t>(a * front[k] + (1 - a) * back[k]);
        p.trimap.at<uint8_t>(y, x) = std::fabs(d - kRadius) <= kBand ? 128 : d < kRadius ? 255 : 0;
      }
    }
    return p;
  }();
  return made;
}

void BM_SharedSamplingMatting(benchmark::State& state) {
  const Picture& p = picture();
  cv::Mat trimap3;
  cv::cvtColor(p.trimap, trimap3, cv::COLOR_GRAY2RGB);
  for (auto _ : state) {
    SharedSamplingSolver solver;
    solver.attachImage(p.image);
    solver.attachTrimap(trimap3);
    benchmark::DoNotOptimize(solver.computeMatte().data());
  }
}

void BM_GlobalSamplingMatting(benchmark::State& state) {
  const Picture& p = picture();
  for (auto _ : state) {
    cv::Mat foreground;
    cv::Mat alpha;
    globalMatting(p.image, p.trimap, foreground, alpha, nullptr, 1);
    benchmark::DoNotOptimize(alpha.data);
  }
}

void infoFlowReference(benchmark::State& state) {
  const Picture& p = picture();
  for (auto _ : state) {
    cv::Mat alpha;
    cv::alphamat::infoFlow(p.image, p.trimap, alpha);
    benchmark::DoNotOptimize(alpha.data);
  }
}

void BM_SharedSamplingMatting_Reference(benchmark::State& state) {
  infoFlowReference(state);
}

void BM_GlobalSamplingMatting_Reference(benchmark::State& state) {
  infoFlowReference(state);
}

BENCHMARK(BM_SharedSamplingMatting)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharedSamplingMatting_Reference)
    ->Iterations(benchsupport::iterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GlobalSamplingMatting)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobalSamplingMatting_Reference)
    ->Iterations(benchsupport::iterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
