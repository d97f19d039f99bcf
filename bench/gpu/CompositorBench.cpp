// The compositor against the memory-bandwidth bound of its work: a CPU loop
// that reads every layer once and writes the result once.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"

namespace {

constexpr int kLayers = 24;
constexpr int kScreenSide = 1600;
constexpr int kFlattenWidth = 6000;
constexpr int kFlattenHeight = 4000;

std::vector<uint8_t> pattern(int width, int height, int seed) {
  std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
  uint32_t state = uint32_t(seed) * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  return bytes;
}

std::shared_ptr<KPMetalImage> upload(const std::vector<uint8_t>& bytes, int width, int height) {
  oZImage image(width, height);
  std::copy(bytes.begin(), bytes.end(), image.getPixelY(0, 0));
  return KPMetalImage::createWithImage(image);
}

// A stack of translucent layers, every one a little smaller than the canvas.
std::shared_ptr<KPLayerStack> makeStack(const std::vector<std::shared_ptr<KPMetalImage>>& pictures, int width,
                                        int height) {
  auto stack = std::make_shared<KPLayerStack>();
  for (int i = 0; i < kLayers; ++i) {
    const auto& picture = pictures[size_t(i) % pictures.size()];
    auto layer = KPLayer::initDummyWithImage(picture, picture);
    oZBlendInfo info = oZBlendInfoMakeDefault();
    info.scale = {0.9, 0.9};
    info.offset = {0.01 * (i % 10), 0.01 * (i % 7)};
    info.alpha = 0.8f;
    info.blendMode = i % 18;
    layer->setBlendInfo(info);
    stack->addLayer(layer);
  }
  stack->updateBaseSize({double(width), double(height)});
  return stack;
}

void waitForGpu() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

template <typename Composite>
void runComposite(benchmark::State& state, Composite composite) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  composite();  // builds the programs
  waitForGpu();
  for (auto _ : state) {
    benchmark::DoNotOptimize(composite());
    waitForGpu();
  }
}

void readEveryLayerOnce(benchmark::State& state, const std::vector<std::vector<uint8_t>>& layers,
                        size_t bytes) {
  std::vector<uint8_t> result(bytes);
  for (auto _ : state) {
    for (size_t i = 0; i < bytes; ++i) {
      unsigned value = 0;
      for (int layer = 0; layer < kLayers; ++layer) value |= layers[size_t(layer) % layers.size()][i];
      result[i] = uint8_t(value);
    }
    benchmark::DoNotOptimize(result.data());
  }
}

void BM_ScreenComposite24Layers(benchmark::State& state) {
  std::vector<std::shared_ptr<KPMetalImage>> pictures;
  for (int i = 0; i < kLayers; ++i)
    pictures.push_back(upload(pattern(kScreenSide, kScreenSide, i), kScreenSide, kScreenSide));
  auto stack = makeStack(pictures, kScreenSide, kScreenSide);
  KPLayerVisualizer visualizer(stack);
  const plat::Size side{double(kScreenSide), double(kScreenSide)};
  visualizer.updateVisibilityWithBaseSizeFameSizeZoomAndOffset(side, side, 1, {0, 0});
  runComposite(state, [&] { return visualizer.getFlattenVisibleImageOnePass(); });
}

void BM_ScreenComposite24Layers_Reference(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> layers;
  for (int i = 0; i < kLayers; ++i) layers.push_back(pattern(kScreenSide, kScreenSide, i));
  readEveryLayerOnce(state, layers, size_t(kScreenSide) * kScreenSide * 4);
}

void BM_Flatten24Layers(benchmark::State& state) {
  std::vector<std::shared_ptr<KPMetalImage>> pictures;
  for (int i = 0; i < kLayers; ++i)
    pictures.push_back(upload(pattern(kFlattenWidth, kFlattenHeight, i), kFlattenWidth, kFlattenHeight));
  auto stack = makeStack(pictures, kFlattenWidth, kFlattenHeight);
  KPLayerVisualizer visualizer(stack);
  visualizer.setBlendForSave(true);
  const plat::Size canvas{double(kFlattenWidth), double(kFlattenHeight)};
  visualizer.updateVisibilityWithBaseSizeFameSizeZoomAndOffset(canvas, canvas, 1, {0, 0});
  runComposite(state, [&] { return visualizer.getFlattenVisibleImage(); });
}

void BM_Flatten24Layers_Reference(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> layers;
  for (int i = 0; i < kLayers; ++i) layers.push_back(pattern(kFlattenWidth, kFlattenHeight, i));
  readEveryLayerOnce(state, layers, size_t(kFlattenWidth) * kFlattenHeight * 4);
}

}  // namespace

BENCHMARK(BM_ScreenComposite24Layers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ScreenComposite24Layers_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Flatten24Layers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Flatten24Layers_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
