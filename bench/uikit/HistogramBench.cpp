// Counting an image's histograms against the least a full read-back of its
// pixels costs: the view scales a copy to 256 on its longer side on the GPU
// and reads back only that, so it should take well under a full read.
// Compare each pair only within one run.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/ui/View.h"
#include "uikit/oZHistogramView.h"

namespace {

std::shared_ptr<KPMetalImage> picture(int width, int height) {
  oZImage pixels(width, height);
  uint8_t* p = pixels.pixelArray();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 3);
      p[2] = uint8_t((x ^ y) & 0xff);
      p[3] = 255;
    }
  return KPMetalImage::createWithImage(pixels);
}

bool haveGpu(benchmark::State& state) {
  if (KPMetalContext::defaultContext()->device()) return true;
  state.SkipWithError("no GPU device");
  return false;
}

void BM_HistogramCount(benchmark::State& state) {
  if (!haveGpu(state)) return;
  auto image = picture(int(state.range(0)), int(state.range(1)));
  auto view = plat::ui::View::make<oZHistogramView>(plat::Rect{0, 0, 512, 128});
  view->drawHistogramForImageAndChannels(image, 0);  // programs built outside the timing
  for (auto _ : state) {
    view->drawHistogramForImageAndChannels(image, 0);
    benchmark::DoNotOptimize(view->histogram()[0][128]);
  }
}

void BM_HistogramCount_Reference(benchmark::State& state) {
  if (!haveGpu(state)) return;
  auto image = picture(int(state.range(0)), int(state.range(1)));
  image->getPixelRepresentation();
  for (auto _ : state) {
    auto pixels = image->getPixelRepresentation();
    benchmark::DoNotOptimize(pixels->pixelArray()[0]);
  }
}

}  // namespace

BENCHMARK(BM_HistogramCount)
    ->Args({4000, 3000})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HistogramCount_Reference)
    ->Args({4000, 3000})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
