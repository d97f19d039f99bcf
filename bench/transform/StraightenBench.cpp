// The layer straightening pass at 0.2 rad beside OpenCV's bilinear warpAffine
// of the same turn and enlargement on all cores, from a 3 MP layer to a 24 MP
// one (6000 x 4000).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "transform/KPImageStraightner.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr float kAngle = 0.2f;

void layerSizes(benchmark::internal::Benchmark* bench) {
  for (const auto& [width, height] : {std::pair{2000, 1500}, {3000, 2000}, {4032, 3024}, {6000, 4000}}) {
    bench->Args({std::int64_t{width}, std::int64_t{height}});
  }
}

cv::Mat picture(int width, int height) {
  cv::Mat mat(height, width, CV_8UC4);
  cv::RNG rng{7};
  rng.fill(mat, cv::RNG::UNIFORM, 0, 256);
  return mat;
}

void BM_StraightenLayer(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const cv::Mat source = picture(width, height);
  oZImage image(width, height);
  std::copy(source.data, source.data + source.total() * 4, image.getPixelY(0, 0));
  const auto layer = KPMetalImage::createWithImage(image);
  const auto target = KPMetalImage::createWithSize({double(width), double(height)});
  KPImageStraightner straightener;
  straightener.straightenImageAtAngleOnTarget(layer, kAngle, target);
  straightener.waitUntilIdle();
  for (auto _ : state) {
    straightener.straightenImageAtAngleOnTarget(layer, kAngle, target);
    straightener.waitUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_StraightenLayer)->Apply(layerSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same turn by θ about the centre and enlargement by 1/k, bilinear.
void BM_StraightenLayer_Reference(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const cv::Mat source = picture(width, height);
  cv::Mat destination(source.size(), source.type());
  const double scale =
      KPImageStraightner::getScaleForAngleWithInputSize(kAngle, {double(width), double(height)});
  const cv::Mat turn =
      cv::getRotationMatrix2D(cv::Point2f(width / 2.0f, height / 2.0f), kAngle * 180.0 / CV_PI, scale);
  cv::setNumThreads(-1);
  for (auto _ : state) {
    cv::warpAffine(source, destination, turn, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(destination.data);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_StraightenLayer_Reference)->Apply(layerSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
