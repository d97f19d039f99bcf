// The magic wand's region step: the contour fill as the wand runs it, in
// place on its CPU-shared working image, over a square marking whose seed
// region covers about half the image with holes and a ragged edge, against
// OpenCV's floodFill from the same seed on the same marking as an 8-bit
// image. Sides 800 and 1600 (the wand's working sizes) and 4096. Each
// iteration starts from the untouched marking (restored outside the timing).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "extraction/oZContourFiller.h"
#include "gpu/KPCVImage.h"
#include "gpu/KPMetalImage.h"

namespace {

// The pattern is drawn at this side and sampled at the others, so every
// side shows the same picture.
constexpr int kPatternSide = 4096;

// Candidates left of a wavy edge near the middle, less a grid of round holes.
bool marked(int x, int y) {
  const double edge = kPatternSide / 2 + 180 * std::sin(y / 37.0) + 60 * std::sin(y / 5.0);
  if (x >= edge) return false;
  const int hx = x % 256 - 128, hy = y % 256 - 128;
  return hx * hx + hy * hy > 30 * 30;
}

cv::Point seedFor(int side) {
  return {1000 * side / kPatternSide, 2048 * side / kPatternSide};
}

const cv::Mat& marking(int side) {
  static std::map<int, cv::Mat> masks;
  auto& mask = masks[side];
  if (mask.empty()) {
    mask.create(side, side, CV_8UC1);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        mask.at<uint8_t>(y, x) = marked(x * kPatternSide / side, y * kPatternSide / side) ? 255 : 0;
  }
  return mask;
}

// The marking as the colour-distance pass leaves it: red 255 on candidates,
// alpha 255 everywhere.
const std::vector<uint8_t>& markedRgba(int side) {
  static std::map<int, std::vector<uint8_t>> images;
  auto& rgba = images[side];
  if (rgba.empty()) {
    rgba.assign(size_t(side) * size_t(side) * 4, 0);
    const cv::Mat& mask = marking(side);
    for (size_t i = 0; i < size_t(side) * size_t(side); ++i) {
      rgba[i * 4] = mask.data[i];
      rgba[i * 4 + 3] = 255;
    }
  }
  return rgba;
}

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_MagicWandFill(benchmark::State& state) {
  const int side = int(state.range(0));
  const cv::Point seed = seedFor(side);
  const auto working = KPMetalImage::createCoreVideoImageWithSize({double(side), double(side)});
  oZContourFiller filler;
  const auto& pristine = markedRgba(side);
  for (auto _ : state) {
    state.PauseTiming();
    int extra = 0;
    uint8_t* bytes = working->lock(extra);
    for (int y = 0; y < side; ++y)
      std::memcpy(bytes + size_t(y) * (size_t(side) * 4 + size_t(extra)),
                  pristine.data() + size_t(y) * size_t(side) * 4, size_t(side) * 4);
    working->unlock();
    state.ResumeTiming();
    KPCVImage view(working);
    filler.floodFillAtPointFillMode(view, {double(seed.x), double(seed.y)}, 0);
    view.destroy();
    benchmark::DoNotOptimize(working.get());
  }
  addCores(state);
}

void BM_MagicWandFill_Reference(benchmark::State& state) {
  const int side = int(state.range(0));
  const cv::Point seed = seedFor(side);
  cv::Mat image;
  for (auto _ : state) {
    state.PauseTiming();
    marking(side).copyTo(image);
    state.ResumeTiming();
    cv::floodFill(image, seed, cv::Scalar(128), nullptr, cv::Scalar(), cv::Scalar(), 8);
    benchmark::DoNotOptimize(image.data);
  }
  addCores(state);
}

BENCHMARK(BM_MagicWandFill)->Arg(800)->Arg(1600)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWandFill_Reference)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
