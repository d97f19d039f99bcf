// Stack blur of a 4096 x 4096 RGBA image against OpenCV's box filter of the
// same radius (window 2r + 1, edges repeated) in row bands over every core.
// Both cost the same per pixel whatever the radius, so the ratio is the figure
// that matters.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

#include "core/RowBands.h"
#include "core/oZImage.h"

namespace {

constexpr int kSide = 4096;

void fillNoise(uint8_t* bytes, size_t count) {
  std::mt19937 generator(7);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(generator());
}

void BM_StackBlur(benchmark::State& state) {
  const auto radius = static_cast<int>(state.range(0));
  oZImage image(kSide, kSide);
  fillNoise(image.pixelArray(), size_t{kSide} * kSide * 4);
  for (auto _ : state) {
    image.stackBlurImageAndAlpha(radius);
    benchmark::DoNotOptimize(image.pixelArray());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_StackBlur_Reference(benchmark::State& state) {
  const auto radius = static_cast<int>(state.range(0));
  cv::Mat image(kSide, kSide, CV_8UC4);
  fillNoise(image.data, size_t{kSide} * kSide * 4);
  const rowbands::Filter box = [&](const cv::Mat& in, cv::Mat& out) {
    cv::boxFilter(in, out, -1, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true,
                  cv::BORDER_REPLICATE);
  };
  cv::Mat blurred;
  if (!rowbands::bandsMatchOneCall(image, blurred, box))
    return state.SkipWithError("the banded box filter differs from one call");
  for (auto _ : state) {
    rowbands::filterInRowBands(image, blurred, box);
    benchmark::DoNotOptimize(blurred.data);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

BENCHMARK(BM_StackBlur)->Arg(10)->Arg(254)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StackBlur_Reference)->Arg(10)->Arg(254)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
