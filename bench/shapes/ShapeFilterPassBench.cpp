// The shape tool's pass at 4096 x 4096 on this GPU, as applying runs it
// (layer, shape target and selection read, the result written; the
// selection's blur left out, with the fast blur off), each run waited for.
// _Reference: the blockwise all-core bandwidth loop reading the three
// images once and writing the result once. _Floor: a pass of the same size
// only reading its three inputs once and writing its output.

#include <benchmark/benchmark.h>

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
#include "support/FloorPass.h"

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
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShapeFilterPass_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShapeFilterPass_Floor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
