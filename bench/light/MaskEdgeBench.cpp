// The mask-edge light passes on a 2048 x 1536 cut-out, each run waited for:
// the mask contour's first frame (seeds, distance field, draw) against
// OpenCV's exact distance transform of the same mask on all cores; a later
// contour frame (the draw alone) and an electric spark frame (its mask work
// on at most 200 pixels, then the draw) against the floor pass reading their
// inputs once. Before timing, each pass is checked to have lit the edge.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "effects/light/KPEdgeContourFilter.h"
#include "effects/light/KPElectricSparkFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/FloorPass.h"
#include "support/ResultCheck.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

void useBenchDataFolder() {
  static const bool ready = [] {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-light-bench";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    oZAppData::getAppData();
    return true;
  }();
  (void)ready;
}

// An opaque ellipse with a soft edge on a clear ground.
cv::Mat cutOutPixels() {
  cv::Mat pixels(kHeight, kWidth, CV_8UC4);
  pixels.forEach<cv::Vec4b>([](cv::Vec4b& p, const int* at) {
    const double dx = (at[1] - kWidth / 2.0) / (kWidth * 0.35),
                 dy = (at[0] - kHeight / 2.0) / (kHeight * 0.35);
    const double alpha = std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 20, 0.0, 1.0);
    p = cv::Vec4b(uint8_t(at[1] & 0xff), uint8_t(at[0] & 0xff), 120, uint8_t(alpha * 255));
  });
  return pixels;
}

std::shared_ptr<KPMetalImage> cutOut() {
  const cv::Mat pixels = cutOutPixels();
  oZImage image(kWidth, kHeight);
  std::memcpy(image.pixelArray(), pixels.data, pixels.total() * 4);
  return KPMetalImage::createWithImage(image);
}

void runOnce(KPFilterProjector& pass, const std::shared_ptr<KPMetalImage>& input,
             const std::shared_ptr<KPMetalImage>& target) {
  pass.setApplying(true);
  const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  pass.runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// Whether a mask-edge pass drew its light around the cut-out: many pixels
// changed, the clear ground near the edge lit (its alpha raised), and, with
// `reachesFar` false, the ground far beyond the edge, where no light
// reaches, untouched (a spark's lightning may fly across it). A property, as
// the references compute the passes' cost, not their pictures.
bool litTheEdge(benchmark::State& state, const std::shared_ptr<KPMetalImage>& target, bool reachesFar) {
  const cv::Mat input = cutOutPixels(), drawn = benchcheck::readBack(target);
  if (!benchcheck::expect(state, drawn.size() == input.size(), "the pass drew no picture")) return false;
  cv::Mat alpha, difference, changed;
  cv::extractChannel(input, alpha, 3);
  cv::absdiff(drawn, input, difference);
  cv::transform(difference, changed, cv::Matx14f(1, 1, 1, 1));
  // The ground within a ring beyond the edge, and far beyond it.
  cv::Mat clear, near, far;
  cv::compare(alpha, 0, clear, cv::CMP_EQ);
  cv::distanceTransform(clear, near, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  cv::compare(near, kWidth / 4.0, far, cv::CMP_GT);
  const cv::Mat ring = (near > 0) & (near < 20);
  std::vector<cv::Mat> channels;
  cv::split(difference, channels);
  const int changedPixels = cv::countNonZero(changed > 1);
  const int litGround = cv::countNonZero((channels[3] > 1) & ring);
  const int touchedFar = reachesFar ? 0 : cv::countNonZero((changed > 1) & far);
  return benchcheck::expect(state, changedPixels > 10000 && litGround > 1000 && touchedFar == 0,
                            fmt::format("the light around the edge: {} pixels changed (more than 10000 "
                                        "wanted), {} of the clear ground beside the edge lit (more than 1000 "
                                        "wanted), {} far beyond it touched (none wanted)",
                                        changedPixels, litGround, touchedFar));
}

void BM_ContourFirstFrame(benchmark::State& state) {
  useBenchDataFolder();
  const auto input = cutOut();
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  runOnce(*KPFilterProjector::create<KPEdgeContourFilter>(), input, target);
  if (!litTheEdge(state, target, false)) return;
  for (auto _ : state) runOnce(*KPFilterProjector::create<KPEdgeContourFilter>(), input, target);
}

void BM_ContourFirstFrame_Reference(benchmark::State& state) {
  const cv::Mat pixels = cutOutPixels();
  cv::Mat alpha, background, distances;
  cv::extractChannel(pixels, alpha, 3);
  for (auto _ : state) {
    // Distances to the nearest opaque pixel: OpenCV measures to zeros.
    cv::compare(alpha, 255, background, cv::CMP_LT);
    cv::distanceTransform(background, distances, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    benchmark::DoNotOptimize(distances.data);
  }
}

void runLaterFrames(benchmark::State& state, const std::shared_ptr<KPFilterProjector>& pass,
                    bool reachesFar) {
  useBenchDataFolder();
  const auto input = cutOut();
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  runOnce(*pass, input, target);
  if (!litTheEdge(state, target, reachesFar)) return;
  for (auto _ : state) runOnce(*pass, input, target);
}

void BM_ContourLaterFrame(benchmark::State& state) {
  useBenchDataFolder();
  runLaterFrames(state, KPFilterProjector::create<KPEdgeContourFilter>(), false);
}

void BM_SparkFrame(benchmark::State& state) {
  useBenchDataFolder();
  runLaterFrames(state, KPFilterProjector::create<KPElectricSparkFilter>(), true);
}

// One read of the layer, its field or mask, its ramp or pattern and the
// selection, and one write.
void runFloor(benchmark::State& state) {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pass = benchfloor::FloorPass::create(context->device(), 4, error);
  if (!pass) return state.SkipWithError(error.c_str());
  const auto input = cutOut();
  const auto target = KPMetalImage::createWithSize(input->size());
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    pass->encode(*commandBuffer, {input->texture(), input->texture(), input->texture(), input->texture()},
                 target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();
  for (auto _ : state) run();
}

}  // namespace

BENCHMARK(BM_ContourFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContourFirstFrame_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContourLaterFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SparkFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(runFloor)->Name("BM_ContourLaterFrame_Floor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(runFloor)->Name("BM_SparkFrame_Floor")->Unit(benchmark::kMillisecond)->UseRealTime();
