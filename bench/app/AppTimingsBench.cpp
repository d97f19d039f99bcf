// What a user waits for in the editor, in wall time, each beside a floor
// measured in the same run:
// - start: launch to the first frame of the window, against one frame of it;
// - session open: an 8-layer session of 2048 x 2048 pictures reopened to its
//   first frame, against decoding its stored layer files with OpenCV on
//   every core;
// - panel open: the adjustment chooser slid in (made afresh, as at its first
//   use) to its first full frame, against one frame of the editor;
// - stroke end: a 60-point brush stroke on the mask page, from the release to
//   the frame that shows the finished stroke and the layer's new thumbnail,
//   against one frame;
// - PNG export of a 12-megapixel composite to its file on disk, against
//   OpenCV encoding the same pixels to a PNG file.
// The screen is a 1024 x 768 desktop window driven headless (AppBenchEditor).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "AppBenchEditor.h"
#include "EditorScene.h"
#include "adjust/KPLayerAdjustEditor.h"
#include "adjust/KPLayerAdjustSelector.h"
#include "classic/KPMainViewController.h"
#include "classic/ViewController.h"
#include "classic/layers/KPLayerAdjustSelectorDelegate.h"
#include "core/AppDelegate.h"
#include "core/KPEditorStartupState.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessDriver.h"
#include "support/BenchMain.h"
#include "uikit/NRWindow.h"
#include "uikit/oZAppCoverView.h"

namespace fs = std::filesystem;

namespace {

using benchapp::coverIsDown;
using benchapp::layerCount;
using benchapp::picture;
using benchapp::skipWithoutGpu;

constexpr int kSessionSide = 2048;
constexpr int kSessionLayers = 8;
constexpr int kStrokePoints = 60;

void BM_StartToFirstFrame(benchmark::State& state) {
  AppBenchEditor bench;
  KPLayerAdjustEditor::installLinks();
  auto& application = plat::ui::Application::shared();
  for (auto _ : state) {
    state.PauseTiming();
    oZAppData::releaseSharedInstance();
    state.ResumeTiming();
    auto delegate = std::make_shared<AppDelegate>(&KPEditorStartupState::create);
    application.setDelegate(delegate);
    application.didFinishLaunchingWithOptions();
    bench.pace();
    bench.drawFrame(*delegate->window());
    state.PauseTiming();
    const bool started = bench.waitFor(state, "the start cover to go", coverIsDown);
    application.setDelegate(nullptr);
    if (!started) break;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(5));

void BM_StartToFirstFrame_Reference(benchmark::State& state) {
  AppBenchEditor bench;
  auto delegate = std::make_shared<AppDelegate>(&KPEditorStartupState::create);
  plat::ui::Application::shared().setDelegate(delegate);
  plat::ui::Application::shared().didFinishLaunchingWithOptions();
  bench.waitFor(state, "the start cover to go", coverIsDown);
  for (auto _ : state) {
    delegate->window()->setNeedsDisplay();
    bench.drawFrame(*delegate->window());
  }
  plat::ui::Application::shared().setDelegate(nullptr);
}
BENCHMARK(BM_StartToFirstFrame_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The session reopened from its files until its layers are in and rendered;
// false (the benchmark ended) when that does not come.
bool reopen(benchmark::State& state, EditorScene& session) {
  session.editor()->reloadLastSession();
  const auto& editor = session.editor();
  return session.bench().waitFor(state, "the reopened session's layers and first render", [&editor] {
    return layerCount() == size_t(kSessionLayers) && coverIsDown() && !editor->pauseRender();
  });
}

void BM_SessionOpenToFirstFrame(benchmark::State& state) {
  EditorScene session(state, kSessionLayers, kSessionSide, kSessionSide);
  skipWithoutGpu(state, session.editor());
  if (!session.editor()) return;
  for (auto _ : state) {
    if (!reopen(state, session)) break;
    session.bench().drawFrame();
  }
}
BENCHMARK(BM_SessionOpenToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(3));

void BM_SessionOpenToFirstFrame_Reference(benchmark::State& state) {
  EditorScene session(state, kSessionLayers, kSessionSide, kSessionSide);
  skipWithoutGpu(state, session.editor());
  // The layer files are those a reopening reads, once the writes behind it
  // are done.
  if (!session.editor() || !reopen(state, session)) return;
  oZAppData::getAppData()->backgroundQueue().sync([] {});
  // The session's stored colour files, wherever the session keeps them.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(session.bench().dataFolder()))
    if (entry.is_regular_file() && entry.path().filename().string().starts_with("layerImage_"))
      files.push_back(entry.path());
  // The files decoded on every core, one file to a core at a time.
  std::vector<cv::Mat> decoded(files.size());
  const auto decode = [&] {
    cv::parallel_for_(cv::Range(0, int(files.size())), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i)
        decoded[size_t(i)] = cv::imread(files[size_t(i)].string(), cv::IMREAD_UNCHANGED);
    });
  };
  decode();
  if (files.size() != size_t(kSessionLayers))
    return state.SkipWithError(
        fmt::format("{} layer files where {} were wanted", files.size(), kSessionLayers).c_str());
  for (size_t i = 0; i < files.size(); ++i)
    if (decoded[i].cols != kSessionSide || decoded[i].rows != kSessionSide)
      return state.SkipWithError(
          fmt::format("{} decoded at {} x {}", files[i].string(), decoded[i].cols, decoded[i].rows).c_str());
  for (auto _ : state) {
    decode();
    benchmark::DoNotOptimize(decoded.data());
  }
}
BENCHMARK(BM_SessionOpenToFirstFrame_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(3));

class ChooserAnswers : public KPLayerAdjustSelectorDelegate {
 public:
  bool dismissed = false;
  void layerAdjustmentSelectedWithType(uint64_t) override { dismissed = true; }
  void layerAdjustmentDismissed() override { dismissed = true; }
};

// One picture, as panels open and strokes run over it.
constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 1200;

void BM_PanelOpen(benchmark::State& state) {
  EditorScene scene(state, 1, kPictureWidth, kPictureHeight);
  skipWithoutGpu(state, scene.editor());
  if (!scene.editor()) return;
  auto& bench = scene.bench();
  // The editor has drawn its picture before anyone opens a panel over it: its
  // first frames (the canvas shown again once its render has settled) are not
  // the panel's, and the slide's clock does not start behind the wall clock
  // by the time they took.
  bench.driver().window().setNeedsDisplay();
  if (!bench.settle(state)) return;
  // Where the time goes, in milliseconds per opening: the slide-in call (the
  // chooser made and the bars captured), the slide's ticks (the slide's clock
  // runs from that call on, so a longer call leaves fewer of them), from the
  // completion to the wait's end, and the last frame.
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  double setUp = 0, ticks = 0, completion = 0, lastFrame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KPLayerAdjustSelector::releaseShared();
    auto answers = std::make_shared<ChooserAnswers>();
    bool shown = false;
    double completed = 0;
    state.ResumeTiming();
    const auto start = Clock::now();
    KPLayerAdjustSelector::slideInDelegateCompletion(answers, [&shown, &completed, start, since](bool) {
      shown = true;
      completed = since(start);
    });
    const double slideInCalled = since(start);
    if (!bench.waitFor(state, "the adjustment chooser to slide in", [&shown] { return shown; })) break;
    const double slidIn = since(start);
    bench.drawFrame();
    const double drawn = since(start);
    state.PauseTiming();
    setUp += slideInCalled;
    ticks += completed - slideInCalled;
    completion += slidIn - completed;
    lastFrame += drawn - slidIn;
    bench.driver().tap({512, 60});
    if (!bench.waitFor(state, "the adjustment chooser to be dismissed",
                       [&answers] { return answers->dismissed; }))
      break;
    state.ResumeTiming();
  }
  KPLayerAdjustSelector::releaseShared();
  const double openings = std::max(1.0, double(state.iterations()));
  state.counters["setUp_ms"] = setUp / openings;
  state.counters["ticks_ms"] = ticks / openings;
  state.counters["completion_ms"] = completion / openings;
  state.counters["lastFrame_ms"] = lastFrame / openings;
}
BENCHMARK(BM_PanelOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(5));

void BM_PanelOpen_Reference(benchmark::State& state) {
  EditorScene scene(state, 1, kPictureWidth, kPictureHeight);
  skipWithoutGpu(state, scene.editor());
  if (!scene.editor()) return;
  for (auto _ : state) {
    scene.bench().driver().window().setNeedsDisplay();
    scene.bench().drawFrame();
  }
}
BENCHMARK(BM_PanelOpen_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stroke across the picture, 60 touch points one frame apart, with the
// mask page's brush; the time runs from the release.
constexpr int kIdleBetweenStrokesMs = 250;

void BM_StrokeEndToLastFrame(benchmark::State& state) {
  EditorScene scene(state, 1, kPictureWidth, kPictureHeight);
  skipWithoutGpu(state, scene.editor());
  if (!scene.editor()) return;
  auto& bench = scene.bench();
  scene.editor()->bottomBarItemSelected(KPMainViewController::kMaskPage);
  bench.waitFor(state, "the mask page's start mask",
                [] { return oZAppData::getAppData()->maskHistory()->startMask() != nullptr; });
  // Where the time goes, in milliseconds per stroke: from the release to the
  // step in the history, on to the new thumbnail, and the last frame (with
  // the window pixels it drew again).
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  double step = 0, thumbnail = 0, lastFrame = 0, redrawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A user's next stroke starts a while after the last one showed: the
    // editor idles in between and does there what it puts off until then.
    const auto idleUntil = Clock::now() + std::chrono::milliseconds(kIdleBetweenStrokesMs);
    while (Clock::now() < idleUntil) bench.pace();
    // The head counts every step; the number of undo steps stops at the window.
    const int before = oZAppData::getAppData()->maskHistory()->undoHead();
    // The layer panel's thumbnail is read back behind the commit; the frame
    // that shows the finished stroke shows it too.
    const auto layer = oZAppData::getAppData()->getCurrentLayer();
    const auto thumbnailBefore = layer->thumbnailImage();
    const int id = bench.driver().touchDown(bench.onCurrentLayer({0.1, 0.2}));
    for (int point = 1; point < kStrokePoints; ++point) {
      const double t = double(point) / (kStrokePoints - 1);
      bench.driver().touchMove(id, bench.onCurrentLayer({0.1 + 0.8 * t, 0.2 + 0.6 * t}));
      bench.pace();
    }
    state.ResumeTiming();
    const auto start = Clock::now();
    bench.driver().touchUp(id);
    if (!bench.waitFor(state, "the stroke's step in the mask history",
                       [before] { return oZAppData::getAppData()->maskHistory()->undoHead() > before; }))
      break;
    const double stepped = since(start);
    if (!bench.waitFor(state, "the layer's new thumbnail",
                       [&] { return layer->thumbnailImage() != thumbnailBefore; }))
      break;
    const double thumbnailed = since(start);
    bench.drawFrame();
    const double drawn = since(start);
    step += stepped;
    thumbnail += thumbnailed - stepped;
    lastFrame += drawn - thumbnailed;
    redrawn += double(bench.redrawnPixels());
    // The step's file is written behind the frame; the next stroke starts
    // once it is on disk.
    state.PauseTiming();
    oZAppData::getAppData()->maskHistory()->waitForWrites();
    state.ResumeTiming();
  }
  const double strokes = std::max(1.0, double(state.iterations()));
  state.counters["step_ms"] = step / strokes;
  state.counters["thumbnail_ms"] = thumbnail / strokes;
  state.counters["lastFrame_ms"] = lastFrame / strokes;
  state.counters["lastFrameRedrawn_px"] = redrawn / strokes;
}
BENCHMARK(BM_StrokeEndToLastFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(5));

void BM_StrokeEndToLastFrame_Reference(benchmark::State& state) {
  BM_PanelOpen_Reference(state);
}
BENCHMARK(BM_StrokeEndToLastFrame_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// 4000 x 3000 pixels saved as PNG into the photo library.
constexpr int kExportWidth = 4000;
constexpr int kExportHeight = 3000;

size_t filesIn(const fs::path& folder) {
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

void BM_ExportPng12Megapixels(benchmark::State& state) {
  EditorScene scene(state, 1, kExportWidth, kExportHeight);
  skipWithoutGpu(state, scene.editor());
  if (!scene.editor()) return;
  oZSettings::getSettings().setExportFileFormat(2);
  auto& bench = scene.bench();
  for (auto _ : state) {
    const size_t before = filesIn(bench.libraryFolder());
    scene.editor()->saveBlendedImage();
    // The clock stops when the picture is in the library; the cover's
    // check-mark animation that follows is not part of the export.
    if (!bench.waitFor(state, "the exported file", [&] { return filesIn(bench.libraryFolder()) > before; }))
      break;
    state.PauseTiming();
    const bool coverGone = bench.waitFor(state, "the cover to go", coverIsDown);
    state.ResumeTiming();
    if (!coverGone) break;
  }
}
BENCHMARK(BM_ExportPng12Megapixels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(3));

void BM_ExportPng12Megapixels_Reference(benchmark::State& state) {
  const plat::graphics::Image pixels = picture(kExportWidth, kExportHeight, 3);
  const cv::Mat rgba(kExportHeight, kExportWidth, CV_8UC4, const_cast<uint8_t*>(pixels.pixels().data()),
                     size_t(pixels.bytesPerRow()));
  const fs::path file = fs::temp_directory_path() / "vorandel-app-bench-reference.png";
  for (auto _ : state) {
    cv::Mat bgra;
    cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
    cv::imwrite(file.string(), bgra);
  }
  fs::remove(file);
}
BENCHMARK(BM_ExportPng12Megapixels_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(3));

}  // namespace
