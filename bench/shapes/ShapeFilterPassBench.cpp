// The shape tool's pass at 4096 x 4096 on this GPU, as applying runs it
// (layer, shape target and selection read, the result written; the
// selection's blur left out, with the fast blur off), each run waited for.
// _Reference: the blockwise all-core bandwidth loop reading the three
// images once and writing the result once. _Floor: a pass of the same size
// only reading its three inputs once and writing its output. Before timing,
// the pass is checked against its CPU twin (the reference is a bound and
// computes no result).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../gpu/MemoryBound.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "shapes/KPShapeFilter.h"
#include "support/BenchMain.h"
#include "support/FloorPass.h"
#include "support/ResultCheck.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

std::shared_ptr<oZFeatureSettingsStore> store() {
  static const bool dataFolder = [] {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-shape-pass-bench";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    return true;
  }();
  (void)dataFolder;
  return oZAppData::getAppData()->featureSettings();
}

std::vector<uint8_t> patternedBytes(uint32_t seed) {
  std::vector<uint8_t> bytes(kBytes);
  uint32_t state = seed;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    state = state * 1664525u + 1013904223u;
    std::memcpy(&bytes[i], &state, 4);
  }
  return bytes;
}

std::shared_ptr<KPMetalImage> patternedImage(uint32_t seed) {
  const auto bytes = patternedBytes(seed);
  oZImage image(kSide, kSide);
  std::memcpy(image.pixelArray(), bytes.data(), bytes.size());
  return KPMetalImage::createWithImage(image);
}

class SelectionEnvironment : public KPFilterProjectorEnvironment {
 public:
  std::shared_ptr<KPMetalImage> selectionTarget() const override { return selection; }
  std::shared_ptr<KPMetalImage> selection;
};

cv::Mat patternedPixels(uint32_t seed) {
  auto bytes = patternedBytes(seed);
  return cv::Mat(kSide, kSide, CV_8UC4, bytes.data()).clone();
}

// The pass's CPU twin: the shapes (premultiplied), left out where the
// selection is opaque, over the layer. Where the result's alpha is small its
// division magnifies the GPU's rounding, so a channel may be off by a step
// or two, seldom by more.
constexpr int kTwinTolerance = 2;
constexpr double kTwinShareBeyond = 0.001;

cv::Mat shapesOverLayer() {
  const cv::Mat layer = patternedPixels(1), shapes = patternedPixels(2), selection = patternedPixels(3);
  cv::Mat result(layer.size(), CV_8UC4);
  result.forEach<cv::Vec4b>([&](cv::Vec4b& pixel, const int* at) {
    const cv::Vec4b under = layer.at<cv::Vec4b>(at[0], at[1]);
    const double keep = 1 - selection.at<cv::Vec4b>(at[0], at[1])[3] / 255.0;
    cv::Vec4d shape;
    for (int c = 0; c < 4; ++c) shape[c] = shapes.at<cv::Vec4b>(at[0], at[1])[c] / 255.0 * keep;
    const double underAlpha = under[3] / 255.0;
    const double alpha = shape[3] + underAlpha * (1 - shape[3]);
    for (int c = 0; c < 3; ++c) {
      const double colour =
          alpha > 0 ? (shape[c] + under[c] / 255.0 * underAlpha * (1 - shape[3])) / alpha : under[c] / 255.0;
      pixel[c] = uint8_t(std::lround(std::clamp(colour, 0.0, 1.0) * 255));
    }
    pixel[3] = uint8_t(std::lround(alpha * 255));
  });
  return result;
}

void BM_ShapeFilterPass(benchmark::State& state) {
  store()->setShapeTarget(patternedImage(2));
  const auto environment = std::make_shared<SelectionEnvironment>();
  environment->selection = patternedImage(3);
  KPFilterProjectorEnvironment::setCurrent(environment);
  const auto pass = KPFilterProjector::create<KPShapeFilter>();
  pass->setFastBlurSupported(false);
  pass->setApplying(true);
  const auto input = patternedImage(1);
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  const auto run = [&] {
    const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
        input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();  // builds the program
  if (!benchcheck::expectClose(state, "the shape pass against its CPU twin", benchcheck::readBack(target),
                               shapesOverLayer(), kTwinTolerance, kTwinShareBeyond))
    return KPFilterProjectorEnvironment::setCurrent(nullptr);
  for (auto _ : state) run();
  KPFilterProjectorEnvironment::setCurrent(nullptr);
}

void BM_ShapeFilterPass_Reference(benchmark::State& state) {
  const auto layer = patternedBytes(1);
  const auto shapes = patternedBytes(2);
  const auto selection = patternedBytes(3);
  std::vector<uint8_t> result(kBytes);
  for (auto _ : state) {
    benchbound::readEveryLayerOnce({layer.data(), shapes.data(), selection.data()}, result.data(), kBytes);
    benchmark::DoNotOptimize(result.data());
  }
}

void BM_ShapeFilterPass_Floor(benchmark::State& state) {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pass = benchfloor::FloorPass::create(context->device(), 3, error);
  if (!pass) return state.SkipWithError(error.c_str());
  const auto inputs = {patternedImage(1), patternedImage(2), patternedImage(3)};
  std::vector<std::shared_ptr<plat::gpu::Texture>> textures;
  for (const auto& image : inputs) textures.push_back(image->texture());
  const auto target = KPMetalImage::createWithSize({double(kSide), double(kSide)});
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    pass->encode(*commandBuffer, textures, target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();
  for (auto _ : state) run();
}

}  // namespace

BENCHMARK(BM_ShapeFilterPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(benchsupport::repetitions(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShapeFilterPass_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(benchsupport::repetitions(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShapeFilterPass_Floor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(benchsupport::repetitions(3))
    ->ReportAggregatesOnly(true);
