// The layer straightening pass on a 6000 x 4000 layer at 0.2 rad beside
// OpenCV's bilinear warpAffine of the same turn and enlargement on all cores.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "transform/KPImageStraightner.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr float kAngle = 0.2f;

cv::Mat picture() {
  cv::Mat mat(kHeight, kWidth, CV_8UC4);
  cv::RNG rng{7};
  rng.fill(mat, cv::RNG::UNIFORM, 0, 256);
  return mat;
}

void BM_StraightenLayer(benchmark::State& state) {
  const cv::Mat source = picture();
  oZImage image(kWidth, kHeight);
  std::copy(source.data, source.data + source.total() * 4, image.getPixelY(0, 0));
  const auto layer = KPMetalImage::createWithImage(image);
  const auto target = KPMetalImage::createWithSize({kWidth, kHeight});
  KPImageStraightner straightener;
  straightener.straightenImageAtAngleOnTarget(layer, kAngle, target);
  straightener.waitUntilIdle();
  for (auto _ : state) {
    straightener.straightenImageAtAngleOnTarget(layer, kAngle, target);
    straightener.waitUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_StraightenLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same turn by θ about the centre and enlargement by 1/k, bilinear.
void BM_StraightenLayer_Reference(benchmark::State& state) {
  const cv::Mat source = picture();
  cv::Mat destination(source.size(), source.type());
  const double scale = KPImageStraightner::getScaleForAngleWithInputSize(kAngle, {kWidth, kHeight});
  const cv::Mat turn =
      cv::getRotationMatrix2D(cv::Point2f(kWidth / 2.0f, kHeight / 2.0f), kAngle * 180.0 / CV_PI, scale);
  cv::setNumThreads(-1);
  for (auto _ : state) {
    cv::warpAffine(source, destination, turn, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(destination.data);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_StraightenLayer_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
