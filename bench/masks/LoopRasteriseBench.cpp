// A simple 4000-vertex freehand loop rasterised and written into the alpha
// of a square image (no feather), against OpenCV's fillPoly of the same
// polygon into an 8-bit mask copied into the same alpha. Sides 1024 to 3264.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "core/oZImage.h"
#include "masks/oZLassoAlgo.h"

namespace {

constexpr int kVertices = 4000;

// A wobbly blob round the centre: a radius that depends on the angle only,
// so the loop never crosses itself.
std::vector<plat::Point> freehandLoop(int side) {
  std::vector<plat::Point> points;
  const double centre = side / 2.0, radius = side * 0.35;
  for (int i = 0; i < kVertices; ++i) {
    const double a = 2 * std::numbers::pi * i / kVertices;
    const double r = radius * (1 + 0.15 * std::sin(5 * a) + 0.05 * std::sin(23 * a + 1));
    points.push_back({centre + r * std::cos(a), centre + r * std::sin(a)});
  }
  return points;
}

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_LoopRasterise(benchmark::State& state) {
  const int side = int(state.range(0));
  const auto loop = freehandLoop(side);
  oZImage image(side, side);
  for (auto _ : state) {
    oZLassoAlgo lasso({double(side), double(side)});
    lasso.startTracking(loop.front());
    for (size_t i = 1; i < loop.size(); ++i) lasso.nextPoint(loop[i]);
    lasso.close();
    lasso.writeIntoAlphaOfImage(image, true, 0);
    benchmark::DoNotOptimize(image.pixelArray());
  }
  addCores(state);
}

void BM_LoopRasterise_Reference(benchmark::State& state) {
  const int side = int(state.range(0));
  const auto loop = freehandLoop(side);
  std::vector<cv::Point> polygon;
  for (const auto& p : loop) polygon.emplace_back(int(p.x), int(p.y));
  oZImage image(side, side);
  cv::Mat mask(side, side, CV_8UC1);
  for (auto _ : state) {
    mask.setTo(0);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255));
    uint8_t* pixels = image.pixelArray();
    const uint8_t* values = mask.ptr<uint8_t>();
    for (size_t i = 0; i < size_t(side) * size_t(side); ++i) pixels[i * 4 + 3] = values[i] ? 0 : 255;
    benchmark::DoNotOptimize(image.pixelArray());
  }
  addCores(state);
}

BENCHMARK(BM_LoopRasterise)->Arg(1024)->Arg(2048)->Arg(3264)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopRasterise_Reference)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(3264)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
