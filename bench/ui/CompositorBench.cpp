// A frame of an interface-like tree (panels with rounded, bordered and
// half-transparent views, some turned) composited on the GPU against the
// CPU renderer drawing the same tree. Each frame follows a change of one
// view, as a front end draws only after a change. Compare within one run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"

namespace {

using namespace plat;
using namespace plat::ui;

std::shared_ptr<View> interfaceTree() {
  auto root = View::make<View>(Rect{0, 0, 1024, 768});
  root->setBackgroundColor(graphics::Color{0.1, 0.1, 0.12, 1});
  for (int panel = 0; panel < 6; ++panel) {
    auto box = View::make<View>(Rect{20.0 + panel * 165, 40, 150, 680});
    box->setBackgroundColor(graphics::Color{0.2, 0.2, 0.25, 1});
    box->setCornerRadius(12);
    box->setClipsToBounds(panel % 2 == 0);
    for (int row = 0; row < 12; ++row) {
      auto item = View::make<View>(Rect{10, 10.0 + row * 55, 130, 45});
      item->setBackgroundColor(graphics::Color{0.3 + 0.05 * row, 0.4, 0.6, 1});
      item->setCornerRadius(6);
      item->setBorderWidth(1);
      item->setBorderColor(graphics::Color{1, 1, 1, 0.3});
      if (row % 4 == 1) item->setAlpha(0.7);
      if (row % 5 == 2) item->setTransform(AffineTransform::rotation(0.1));
      box->addSubview(item);
    }
    root->addSubview(box);
  }
  return root;
}

void touch(View& root, int frame) {
  root.subviews()[0]->subviews()[0]->setCenter({75 + std::sin(frame * 0.1) * 5, 32});
}

void BM_CompositeFrame(benchmark::State& state) {
  auto compositor = Compositor::create();
  if (!compositor) {
    state.SkipWithError("no GPU");
    return;
  }
  auto root = interfaceTree();
  int frame = 0;
  for (auto _ : state) {
    touch(*root, frame++);
    auto texture = compositor->render(*root, 1);
    uint8_t pixel[4];
    texture->getBytes(pixel, 4, {0, 0, 1, 1});  // waits for the frame
    benchmark::DoNotOptimize(pixel);
  }
}
BENCHMARK(BM_CompositeFrame)->Unit(benchmark::kMillisecond);

void BM_CompositeFrame_Reference(benchmark::State& state) {
  auto root = interfaceTree();
  int frame = 0;
  for (auto _ : state) {
    touch(*root, frame++);
    auto image = ViewRenderer::renderSnapshot(*root, 1);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_CompositeFrame_Reference)->Unit(benchmark::kMillisecond);

}  // namespace
