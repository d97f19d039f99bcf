// The frames a user sees while painting on a document of many layers: a
// 60-point stroke on the middle of N layers of 1600 x 1600 pixels, with
// its points given at 60 per second in wall time, in the editor on a
// 1600 x 1600 screen (AppBenchEditor).
//
// BM_PaintStrokeFrames/N: the paint brush of the Tools page.
// BM_PaintStrokeFrames_MaskBrush/N: the mask brush of the mask page.
// Both count the frames shown from the first move to the frame that shows
// the last; a frame runs from the turn of the run loop that renders the
// canvas to its window composited and waited for. Moves reach the editor as
// the desktop window's events do: the run loop takes those that happened
// before any timer or task it runs, each stamped with the editor's clock when
// it is taken (the desktop window's touch events carry the time they were
// read off the window system's queue), so that a move that fell due while a frame was
// drawn is handled, late, before the display tick after it. Between strokes
// the window is drawn at the display's rate, as the desktop window draws it,
// so that a stroke's first frame does not carry the frames the last stroke's
// end asked for. The time is the median frame; the counters give the frames
// per second ("fps": the frames after the first over the editor's time from
// the first frame's render to the last's, so that a stroke whose every move
// has its own display tick reads 60), the worst frame ("worst_frame_ms"),
// the frames shown per stroke and the median time of a frame's window
// composite alone ("median_window_ms").
// BM_PaintStrokeFrames_Floor/N: the least such a frame costs on this GPU:
// for each draw of the same stroke's dabs (the paint pass driven as the
// Tools page drives it), one fetch of the N layers inside the rectangle
// those dabs changed, plus the dab floor of bench/support/DabStamp.h.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AppBenchEditor.h"
#include "EditorScene.h"
#include "brushes/KPBezierPainter.h"
#include "brushes/KPBrushes.h"
#include "brushes/KPPaintFilter.h"
#include "brushsettings/KPBrushSettings.h"
#include "classic/KPMainViewController.h"
#include "classic/ViewController.h"
#include "core/KPFormatUtil.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayerStack.h"
#include "features/KPToolView.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/ui/HeadlessDriver.h"
#include "support/BenchMain.h"
#include "support/DabStamp.h"
#include "support/FloorPass.h"
#include "support/ResultCheck.h"
#include "support/SessionPhotos.h"
#include "uikit/oZAppCoverView.h"

namespace {

constexpr int kSide = 1600;
constexpr plat::Size kScreen{1600, 1600};
constexpr int kStrokePoints = 60;
constexpr double kInputInterval = 1.0 / 60;
constexpr double kLastFrameWait = 0.5;
constexpr double kFramesBetweenStrokes = 0.25;

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The stroke's point `index` in fractions of the current layer: a diagonal
// over its middle.
plat::Point strokePoint(int index) {
  const double t = double(index) / (kStrokePoints - 1);
  return {0.2 + 0.6 * t, 0.3 + 0.4 * t};
}

enum class Brush { kPaint, kMask };

std::shared_ptr<KPPaintFilter> paintPass() {
  return std::dynamic_pointer_cast<KPPaintFilter>(oZAppData::getAppData()->currentFilter());
}

std::shared_ptr<KPToolsFrontPage> toolsPage(const ViewController& editor) {
  return std::dynamic_pointer_cast<KPToolsFrontPage>(editor.currentFrontPage());
}

// The Tools page's paint brush running; false (the benchmark ended) when it
// does not start.
bool startPaintBrush(benchmark::State& state, EditorScene& scene) {
  const auto& editor = scene.editor();
  editor->bottomBarItemSelected(KPMainViewController::kToolsPage);
  if (!scene.bench().waitFor(state, "the Tools page", [&] { return toolsPage(*editor) != nullptr; }))
    return false;
  const auto page = toolsPage(*editor);
  for (const auto& category : page->toolsStrip()->toolDetails())
    for (const auto& feature : category)
      if (feature && feature->name() == "Paint") {
        page->bottomStripFeatureSelected(*feature);
        return scene.bench().waitFor(state, "the paint brush to start",
                                     [&] { return page->isRunning() && paintPass() != nullptr; });
      }
  state.SkipWithError("the Tools page offers no Paint tool");
  return false;
}

bool startMaskBrush(benchmark::State& state, EditorScene& scene) {
  scene.editor()->bottomBarItemSelected(KPMainViewController::kMaskPage);
  return scene.bench().waitFor(state, "the mask page's start mask", [] {
    const auto history = oZAppData::getAppData()->maskHistory();
    return history && history->startMask() != nullptr;
  });
}

// How many strokes the brush has put in: the paint pass's committed strokes,
// or the mask history's steps.
int strokesPutIn(Brush brush) {
  if (brush == Brush::kMask) return oZAppData::getAppData()->maskHistory()->undoHead();
  const auto pass = paintPass();
  return pass ? int(pass->undoList().size() + pass->redoList().size()) : -1;
}

// The window drawn at the display's rate for `seconds` of wall time, as the
// desktop window draws it while the editor changes.
void drawFramesFor(AppBenchEditor& bench, double seconds) {
  const double end = wallSeconds() + seconds;
  while (wallSeconds() < end) {
    const double next = wallSeconds() + kInputInterval;
    bench.pace();
    bench.drawFrame();
    while (wallSeconds() < std::min(next, end)) bench.pace();
  }
}

struct StrokeFrames {
  std::vector<double> frames;  // seconds each
  // The part of each frame spent compositing the window once the canvas was
  // drawn (seconds, in the order of frames).
  std::vector<double> windowParts;
  // The editor's time from the first frame's render to the last's.
  double seconds = 0;
  // Frames after the first of each stroke, whose intervals make `seconds`.
  int intervals = 0;
};

// Whether the frame just drawn shows the stroke's last move: the mask page
// draws a move as it takes it; the paint pass once the parameter loop hands
// it the move's dictionary.
bool showsMove(Brush brush, const ViewController& editor, int32_t moveParamID) {
  if (brush == Brush::kMask) return true;
  const auto pass = paintPass();
  return pass && toolsPage(editor) && pass->paramID() >= moveParamID;
}

int32_t lastParamID(Brush brush, const ViewController& editor) {
  const auto page = brush == Brush::kPaint ? toolsPage(editor) : nullptr;
  return page && page->toolView() ? page->toolView()->lastParamID() : 0;
}

// One stroke at 60 points a second, and the frames drawn from its first move
// to the frame that shows its last; false (the benchmark ended) when the
// stroke is not put in.
bool paintStroke(benchmark::State& state, EditorScene& scene, Brush brush, StrokeFrames& result) {
  auto& bench = scene.bench();
  auto& driver = bench.driver();
  const auto& editor = scene.editor();
  const int before = strokesPutIn(brush);
  const int id = driver.touchDown(bench.onCurrentLayer(strokePoint(0)));
  bench.pace();
  // The moves happen at 60 a second on the editor's clock, which follows the
  // wall clock; each is handed to the editor once its clock has passed it
  // (at the run loop's next look at its events, before what falls due later),
  // stamped with the time it is handed over.
  const double start = driver.now();
  int sent = 1;
  const auto deliverDueMoves = [&] {
    for (; sent < kStrokePoints && driver.now() >= start + (sent - 1) * kInputInterval; ++sent)
      driver.touchMove(id, bench.onCurrentLayer(strokePoint(sent)));
  };
  plat::RunLoop::main().setEventSource({.poll = deliverDueMoves});
  // A frame is a turn of the run loop that rendered the canvas anew, its GPU
  // work, and the window composited with it and waited for: what the user
  // sees. Renders that one turn ran back to back show as one frame.
  double firstRender = 0;
  int strokeFrames = 0;
  const auto frame = [&] {
    const int rendered = editor->renderCount();
    const double frameStart = wallSeconds();
    bench.pace();
    deliverDueMoves();
    if (editor->renderCount() == rendered) return false;
    benchsupport::finishGpuWork();
    const double canvasDrawn = wallSeconds();
    bench.drawFrame();
    const double end = wallSeconds();
    result.frames.push_back(end - frameStart);
    result.windowParts.push_back(end - canvasDrawn);
    if (strokeFrames++ == 0) firstRender = editor->lastRenderTime();
    return true;
  };
  while (sent < kStrokePoints) frame();
  plat::RunLoop::main().setEventSource({});
  // Up to the frame that shows the last move.
  const int32_t lastMove = lastParamID(brush, *editor);
  const double lastSent = wallSeconds();
  while (wallSeconds() - lastSent < kLastFrameWait && !(frame() && showsMove(brush, *editor, lastMove))) {
  }
  if (strokeFrames > 1) {
    result.seconds += editor->lastRenderTime() - firstRender;
    result.intervals += strokeFrames - 1;
  }
  driver.touchUp(id);
  if (!bench.waitFor(state, "the stroke to be put in", [&] { return strokesPutIn(brush) > before; }))
    return false;
  if (brush == Brush::kMask) oZAppData::getAppData()->maskHistory()->waitForWrites();
  if (!bench.waitFor(state, "the interface to thaw", [] { return !oZAppCoverView::isUIFrozen(); }))
    return false;
  drawFramesFor(bench, kFramesBetweenStrokes);
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void paintStrokeFrames(benchmark::State& state, Brush brush) {
  // As the program's start registers them.
  KPBrushes::install();
  KPBrushSettings::install();
  const int layers = int(state.range(0));
  EditorScene scene(state, layers, kSide, kSide, kScreen);
  benchapp::skipWithoutGpu(state, scene.editor());
  if (!scene.editor() || state.error_occurred()) return;
  oZAppData::getAppData()->layerStack().setCurrentLayerIndex(layers / 2);
  scene.editor()->lsViewCurrentLayerChanged();
  if (!(brush == Brush::kPaint ? startPaintBrush(state, scene) : startMaskBrush(state, scene))) return;
  // The first stroke builds the brush's programs and tips; it must be put in
  // and drawn.
  StrokeFrames warmUp;
  if (!paintStroke(state, scene, brush, warmUp)) return;
  if (!benchcheck::expect(state, !warmUp.frames.empty(), "no frame was drawn while the pointer moved"))
    return;
  StrokeFrames all;
  for (auto _ : state) {
    StrokeFrames stroke;
    if (!paintStroke(state, scene, brush, stroke)) break;
    state.SetIterationTime(median(stroke.frames));
    all.frames.insert(all.frames.end(), stroke.frames.begin(), stroke.frames.end());
    all.windowParts.insert(all.windowParts.end(), stroke.windowParts.begin(), stroke.windowParts.end());
    all.seconds += stroke.seconds;
    all.intervals += stroke.intervals;
  }
  if (all.frames.empty()) return;
  state.counters["fps"] = all.seconds > 0 ? all.intervals / all.seconds : 0;
  state.counters["worst_frame_ms"] = 1000 * *std::max_element(all.frames.begin(), all.frames.end());
  state.counters["median_frame_ms"] = 1000 * median(all.frames);
  state.counters["median_window_ms"] = 1000 * median(all.windowParts);
  state.counters["frames"] = double(all.frames.size()) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_PaintStrokeFrames(benchmark::State& state) {
  paintStrokeFrames(state, Brush::kPaint);
}
void BM_PaintStrokeFrames_MaskBrush(benchmark::State& state) {
  paintStrokeFrames(state, Brush::kMask);
}

// The paint pass driven by the dictionaries of the Tools page's paint view
// over one 1600 x 1600 layer: the dab records of each draw it made.
std::vector<std::vector<BezierDabInstance>> strokeDraws(const std::shared_ptr<KPMetalImage>& layer) {
  auto pass = KPFilterProjector::create<KPPaintFilter>();
  pass->setSettings(std::make_shared<oZFeatureSettingsStore>());
  pass->setSeedSource([] { return 7u; });
  const auto screen = KPMetalImage::createWithSize({kSide, kSide});
  const auto frame = [&] {
    pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        layer, oZBlendInfoMakeDefault(), {kSide, kSide}, {kSide, kSide}, {0, 0}, 1.0F, screen);
  };
  frame();
  std::vector<std::vector<BezierDabInstance>> draws;
  pass->imagePainter()->setDrawnDabsObserver(
      [&draws](std::span<const BezierDabInstance> dabs) { draws.emplace_back(dabs.begin(), dabs.end()); });
  for (int point = 0; point < kStrokePoints; ++point) {
    const int type = point == 0 ? 0 : point + 1 == kStrokePoints ? 2 : 1;
    pass->updateParams(plat::Value::dictionary({{"point", KPFormatUtil::arrayFromPoint(strokePoint(point))},
                                                {"count", 1},
                                                {"type", type},
                                                {"paramID", point + 1}}));
    pass->runMetalTaskNoDisplay();
    frame();
  }
  return draws;
}

void BM_PaintStrokeFrames_Floor(benchmark::State& state) {
  const auto context = KPMetalContext::defaultContext();
  if (!context->device()) return state.SkipWithError("no GPU device");
  const int layers = int(state.range(0));
  std::vector<std::shared_ptr<plat::gpu::Texture>> inputs;
  std::vector<std::shared_ptr<KPMetalImage>> images;
  for (int i = 0; i < layers; ++i) {
    images.push_back(
        KPMetalImage::createWithImage(*oZImage::createWithImageDirect(benchapp::picture(kSide, kSide, i))));
    inputs.push_back(images.back()->texture());
  }
  const auto draws = strokeDraws(images[size_t(layers / 2)]);
  std::vector<plat::gpu::Region> regions;
  for (const auto& draw : draws) {
    cv::Rect box;
    for (const auto& dab : draw) box |= benchdab::dabBox(dab, {kSide, kSide});
    if (!box.empty())
      regions.push_back({uint32_t(box.x), uint32_t(box.y), uint32_t(box.width), uint32_t(box.height)});
  }
  if (!benchcheck::expect(state, regions.size() + 2 >= size_t(kStrokePoints),
                          "the paint pass drew " + std::to_string(regions.size()) + " segments of dabs"))
    return;
  std::string error;
  const auto fetch = benchfloor::FloorPass::create(context->device(), size_t(layers), error);
  const auto dabs = benchdab::makeFloorDabPipeline(*context, error);
  if (!fetch || !dabs) return state.SkipWithError(error.c_str());
  const auto target = KPMetalImage::createWithSize({kSide, kSide});
  const auto tip = KPMetalImage::createWithSize({128, 128});
  double seconds = 0;
  for (auto _ : state) {
    const double start = wallSeconds();
    for (size_t i = 0; i < draws.size(); ++i) {
      benchdab::drawFloorDabs(*context, dabs, target->texture(), tip->texture(), draws[i]);
      if (i >= regions.size()) continue;
      auto commandBuffer = context->newCommandBuffer();
      fetch->encode(*commandBuffer, inputs, target->texture(), regions[i]);
      commandBuffer->commit();
    }
    benchsupport::finishGpuWork();
    seconds += wallSeconds() - start;
    state.SetIterationTime((wallSeconds() - start) / double(draws.size()));
  }
  const double frames = double(draws.size()) * double(state.iterations());
  if (seconds > 0) state.counters["fps"] = frames / seconds;
}

void layerCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace

BENCHMARK(BM_PaintStrokeFrames)->Apply(layerCounts)->Iterations(benchsupport::iterations(3));
BENCHMARK(BM_PaintStrokeFrames_MaskBrush)->Apply(layerCounts)->Iterations(benchsupport::iterations(3));
BENCHMARK(BM_PaintStrokeFrames_Floor)->Apply(layerCounts)->MinTime(benchsupport::minTime(1.0));
