// The undo of the last of three Paint brush strokes on a 4000 x 3000 layer,
// as the tools page asks for it: the undo request and the frame that shows
// the result.
//
// BM_BrushUndo: the undo, redone (untimed) after each. Before timing it
// checks that the absorber's region before the stroke is kept (so the undo
// does not replay the strokes) and that the undone absorber is, byte for
// byte, the absorber as it was committed before the stroke.
// BM_BrushUndo_Reference: the same bytes put back on the CPU: the kept
// region's rows copied into a buffer of the absorber's size.
// BM_BrushUndo_Floor: the frame alone, with nothing to undo: what showing
// the undone layer costs at the least.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "brushes/KPPaintFilter.h"
#include "brushsettings/KPBrushPresetTables.h"
#include "core/KPFormatUtil.h"
#include "document/oZBlendInfo.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/BenchMain.h"
#include "support/ResultCheck.h"
#include "support/SessionPhotos.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// The editor's view of the layer.
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1200;
constexpr int kStrokes = 3;
constexpr int kMoves = 40;

using benchsupport::finishGpuWork;

// The Paint brush's pass over the layer with three strokes committed; the
// absorber as it was before the last one.
class PaintedLayer {
 public:
  PaintedLayer() {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-bench-brush-undo";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    KPBrushPresetTables::paintPresets()[0].writeTo(*settings_);
    settings_->setPaintBrushSize(60);
    cv::Mat pixels(kHeight, kWidth, CV_8UC4);
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(256));
    layer_ = KPMetalImage::createWithSize({kWidth, kHeight});
    layer_->texture()->replaceRegion({0, 0, kWidth, kHeight}, pixels.data, size_t(kWidth) * 4);
    screen_ = KPMetalImage::createWithSize({kViewWidth, kViewHeight});
    pass_ = KPFilterProjector::create<KPPaintFilter>();
    pass_->setSettings(settings_);
    pass_->setSeedSource([] { return 7u; });
    frame();
    for (int stroke = 0; stroke < kStrokes; ++stroke) {
      if (stroke + 1 == kStrokes) {
        finishGpuWork();
        beforeLast_ = benchcheck::readBack(pass_->absorberTarget());
      }
      paintStroke(stroke);
    }
    finishGpuWork();
  }

  void frame() {
    pass_->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        layer_, oZBlendInfoMakeDefault(), {kWidth, kHeight}, {kViewWidth, kViewHeight}, {0, 0}, 1.0F,
        screen_);
  }
  // The request as the tools page hands it over, then the frame showing it.
  bool request(const char* key) {
    const size_t before = pass_->undoList().size();
    send(plat::Value::dictionary({{key, true}, {"paramID", ++id_}}));
    frame();
    finishGpuWork();
    return pass_->undoList().size() != before;
  }
  KPPaintFilter& pass() { return *pass_; }
  const cv::Mat& beforeLast() const { return beforeLast_; }

 private:
  void send(const plat::Value& params) {
    pass_->updateParams(params);
    pass_->runMetalTaskNoDisplay();
  }
  void touch(plat::Point point, int type) {
    send(plat::Value::dictionary(
        {{"point", KPFormatUtil::arrayFromPoint(point)}, {"count", 1}, {"type", type}, {"paramID", ++id_}}));
  }
  // A diagonal stroke of its own across the layer; the commit runs on the
  // main loop, as on the tools page.
  void paintStroke(int stroke) {
    const plat::Point from{0.1 + 0.25 * stroke, 0.15};
    touch(from, 0);
    for (int i = 1; i <= kMoves; ++i) touch({from.x + 0.004 * i, from.y + 0.015 * i}, 1);
    touch({from.x + 0.004 * (kMoves + 1), from.y + 0.015 * (kMoves + 1)}, 2);
    while (plat::RunLoop::main().runPending() > 0) {
    }
    frame();
  }

  std::shared_ptr<oZFeatureSettingsStore> settings_ = std::make_shared<oZFeatureSettingsStore>();
  std::shared_ptr<KPMetalImage> layer_;
  std::shared_ptr<KPMetalImage> screen_;
  std::shared_ptr<KPPaintFilter> pass_;
  cv::Mat beforeLast_;
  int id_ = 0;
};

PaintedLayer& painted() {
  static std::unique_ptr<PaintedLayer> instance;
  if (!instance) {
    instance = std::make_unique<PaintedLayer>();
    benchsupport::runAtEnd([] { instance.reset(); });
  }
  return *instance;
}

void BM_BrushUndo(benchmark::State& state) {
  auto& layer = painted();
  if (!benchcheck::expect(state, layer.pass().undoList().size() == size_t(kStrokes),
                          "the strokes were not committed"))
    return;
  if (!benchcheck::expect(state, layer.pass().keptBytes() > 0, "no region is kept: the undo would replay"))
    return;
  if (!benchcheck::expect(state, layer.request("undo"), "nothing was undone")) return;
  if (!benchcheck::expectClose(state, "the undone absorber",
                               benchcheck::readBack(layer.pass().absorberTarget()), layer.beforeLast(), 0))
    return;
  if (!benchcheck::expect(state, layer.request("redo"), "nothing was redone")) return;
  for (auto _ : state) {
    const bool undone = layer.request("undo");
    state.PauseTiming();
    const bool redone = layer.request("redo");
    state.ResumeTiming();
    if (!undone || !redone) return state.SkipWithError("the undo or the redo did nothing");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

// The kept region of the stroke is at most the whole absorber: its rows put
// back into a buffer of the absorber's size.
void BM_BrushUndo_Reference(benchmark::State& state) {
  const cv::Mat& kept = painted().beforeLast();
  cv::Mat absorber(kHeight, kWidth, CV_8UC4, cv::Scalar::all(0));
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) std::memcpy(absorber.ptr(y), kept.ptr(y), size_t(kWidth) * 4);
    benchmark::DoNotOptimize(absorber.data);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_BrushUndo_Floor(benchmark::State& state) {
  auto& layer = painted();
  for (auto _ : state) {
    layer.frame();
    finishGpuWork();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

BENCHMARK(BM_BrushUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsupport::minTime(2));
BENCHMARK(BM_BrushUndo_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(2));
BENCHMARK(BM_BrushUndo_Floor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(2));

}  // namespace
