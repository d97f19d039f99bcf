/*
 * Builds the scene the app benchmarks measure: generated pictures go into a presented editor one
 * at a time, each awaited as a layer before the next. Then the cover is awaited, the zoom reset
 * and the background queue synced. Without an editor nothing is added, and skipWithoutGpu reports
 * the error.
 */
#include "EditorScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "classic/ViewController.h"
#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "platform/foundation/DispatchQueue.h"
#include "uikit/oZAppCoverView.h"

namespace benchapp {

plat::graphics::Image picture(int width, int height, int seed) {
  plat::graphics::Image image(width, height);
  // The factor is odd, so any seed but -1 gives a nonzero state; from zero the xorshift below
  // would yield only zeros.
  uint32_t state = 0x9e3779b9u * uint32_t(seed + 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const int noise = int(state % 5) - 2;
      const auto channel = [noise](double value) { return uint8_t(std::clamp(int(value) + noise, 0, 255)); };
      image.setPixelAt(x, y,
                       {channel(40 + 180.0 * x / width + 10 * seed), channel(30 + 200.0 * y / height),
                        channel(220 - 150.0 * x * y / (double(width) * height)), 255});
    }
  return image;
}

size_t layerCount() {
  const auto stack = oZAppData::getAppData()->getLayerStack();
  return stack ? size_t(stack->numberOfLayers()) : 0;
}

bool coverIsDown() {
  return !oZAppCoverView::currentCover();
}

void skipWithoutGpu(benchmark::State& state, const std::shared_ptr<ViewController>& editor) {
  if (!editor && !state.error_occurred()) state.SkipWithError("the editor did not come up (no GPU?)");
}

}  // namespace benchapp

EditorScene::EditorScene(benchmark::State& state, int layers, int width, int height, plat::Size screen)
    : bench_(screen), editor_(bench_.presentEditor()) {
  if (!editor_) return;
  for (int layer = 0; layer < layers; ++layer) {
    bench_.addPicture(benchapp::picture(width, height, layer));
    // The exact count needs a session that starts with no layers. On failure editor_ stays set, so
    // callers must check the state's error too.
    if (!bench_.waitFor(state, "picture " + std::to_string(layer + 1) + " to be added",
                        [layer] { return benchapp::layerCount() == size_t(layer + 1); }))
      return;
  }
  bench_.waitFor(state, "the cover to go after adding the pictures", benchapp::coverIsDown);
  editor_->resetZoomForCurrentLayer();
  // The empty block serves only to wait until the queue has run it.
  oZAppData::getAppData()->backgroundQueue().sync([] {});
}
