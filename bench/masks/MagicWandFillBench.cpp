// The magic wand's region step: the contour fill as the wand runs it, in
// place on its CPU-shared working image, over a 4096 x 4096 marking whose
// seed region covers about half the image with holes and a ragged edge,
// against OpenCV's floodFill from the same seed on the same marking as an
// 8-bit image. Each iteration starts from the untouched marking (restored
// outside the timing).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "extraction/oZContourFiller.h"
#include "gpu/KPCVImage.h"
#include "gpu/KPMetalImage.h"

namespace {

constexpr int kSide = 4096;
const cv::Point kSeed{1000, 2048};

// Candidates left of a wavy edge near the middle, less a grid of round holes.
bool marked(int x, int y) {
  const double edge = kSide / 2 + 180 * std::sin(y / 37.0) + 60 * std::sin(y / 5.0);
  if (x >= edge) return false;
  const int hx = x % 256 - 128, hy = y % 256 - 128;
  return hx * hx + hy * hy > 30 * 30;
}

const cv::Mat& marking() {
  static const cv::Mat mask = [] {
    cv::Mat m(kSide, kSide, CV_8UC1);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) m.at<uint8_t>(y, x) = marked(x, y) ? 255 : 0;
    return m;
  }();
  return mask;
}

// The marking as the colour-distance pass leaves it: red 255 on candidates,
// alpha 255 everywhere.
const std::vector<uint8_t>& markedRgba() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4, 0);
    const cv::Mat& mask = marking();
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
      rgba[i * 4] = mask.data[i];
      rgba[i * 4 + 3] = 255;
    }
    return rgba;
  }();
  return pixels;
}

void BM_MagicWandFill(benchmark::State& state) {
  const auto working = KPMetalImage::createCoreVideoImageWithSize({kSide, kSide});
  oZContourFiller filler;
  const auto& pristine = markedRgba();
  for (auto _ : state) {
    state.PauseTiming();
    int extra = 0;
    uint8_t* bytes = working->lock(extra);
    for (int y = 0; y < kSide; ++y)
      std::memcpy(bytes + size_t(y) * (size_t(kSide) * 4 + size_t(extra)),
                  pristine.data() + size_t(y) * kSide * 4, size_t(kSide) * 4);
    working->unlock();
    state.ResumeTiming();
    KPCVImage view(working);
    filler.floodFillAtPointFillMode(view, {double(kSeed.x), double(kSeed.y)}, 0);
    view.destroy();
    benchmark::DoNotOptimize(working.get());
  }
}

void BM_MagicWandFill_Reference(benchmark::State& state) {
  cv::Mat image;
  for (auto _ : state) {
    state.PauseTiming();
    marking().copyTo(image);
    state.ResumeTiming();
    cv::floodFill(image, kSeed, cv::Scalar(128), nullptr, cv::Scalar(), cv::Scalar(), 8);
    benchmark::DoNotOptimize(image.data);
  }
}

BENCHMARK(BM_MagicWandFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWandFill_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
