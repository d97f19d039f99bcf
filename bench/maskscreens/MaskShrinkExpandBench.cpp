// The blur and shrink panel's shrink/expand step (morphology of a layer's
// alpha of at most 4096 pixels with a k x k square, written back into the
// alpha of the source's pixels) against OpenCV's dilate with the same square
// on the same 8-bit mask, in row bands over every core. k = 25; sides 1024 to
// 4096.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <random>
#include <thread>

#include "core/RowBands.h"
#include "core/oZImage.h"
#include "maskscreens/oZMaskShrinkExpand.h"

namespace {

constexpr int kKernel = 25;

// Soft round blobs on a clear ground, as a cut-out's alpha has.
cv::Mat mask(int side) {
  cv::Mat alpha(side, side, CV_8UC1, cv::Scalar(0));
  std::mt19937 random(11);
  std::uniform_int_distribution<int> position(0, side - 1), radius(side / 30, side / 6);
  for (int i = 0; i < 40; ++i)
    cv::circle(alpha, {position(random), position(random)}, radius(random), cv::Scalar(255), cv::FILLED,
               cv::LINE_AA);
  return alpha;
}

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_MaskShrinkExpand(benchmark::State& state) {
  const int side = int(state.range(0));
  const cv::Mat alpha = mask(side);
  oZImage source(side, side);
  oZMaskShrinkExpand step;
  step.setInput({alpha.begin<uint8_t>(), alpha.end<uint8_t>()}, side, side);
  // Once before timing, as the reference runs once in its check: the first
  // move pays for first use of the memory it writes. Its alpha must be the
  // one OpenCV call's.
  step.applyTo(source, kKernel, true);
  cv::Mat expected, written;
  cv::dilate(alpha, expected, cv::Mat::ones(kKernel, kKernel, CV_8U));
  cv::extractChannel(cv::Mat(side, side, CV_8UC4, source.pixelArray()), written, 3);
  if (cv::countNonZero(written != expected) != 0)
    return state.SkipWithError("the written alpha is not OpenCV's dilation");
  for (auto _ : state) {
    step.applyTo(source, kKernel, true);
    benchmark::DoNotOptimize(source.pixelArray());
  }
  addCores(state);
}

void BM_MaskShrinkExpand_Reference(benchmark::State& state) {
  const int side = int(state.range(0));
  const cv::Mat alpha = mask(side);
  const cv::Mat kernel = cv::Mat::ones(kKernel, kKernel, CV_8U);
  const rowbands::Filter dilate = [&](const cv::Mat& in, cv::Mat& out) { cv::dilate(in, out, kernel); };
  cv::Mat out;
  if (!rowbands::bandsMatchOneCall(alpha, out, dilate))
    return state.SkipWithError("the banded dilation differs from one call");
  for (auto _ : state) {
    rowbands::filterInRowBands(alpha, out, dilate);
    benchmark::DoNotOptimize(out.data);
  }
  addCores(state);
}

}  // namespace

BENCHMARK(BM_MaskShrinkExpand)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskShrinkExpand_Reference)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
