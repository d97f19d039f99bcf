// Opening a session on the Kova main screen: loadSessionContents on 8
// layers of 4096 x 3072 with masks (photographic colour, soft-edged alpha),
// against a straightforward program doing the same file and upload work in
// the same run: OpenCV decodes each layer's JPEG on all cores, the layer's
// stored mask is read, merged into the alpha, and one texture per layer is
// uploaded. Wall time beside the process's CPU time (the software GPU's
// included); report the figures with the machine's load.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/ui/HeadlessDriver.h"
#include "support/BenchMain.h"
#include "support/KovaPreviewScreen.h"
#include "support/SessionPhotos.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLayers = 8;
constexpr int kWidth = 4096;
constexpr int kHeight = 3072;

using benchsupport::finishGpuWork;
using benchsupport::photo;
using benchsupport::processCpuSeconds;

// A written session of eight layers, and the Kova screen (a preview
// instance: no start-up route) that opens it.
class LoadSession {
 public:
  LoadSession() : preview_("load", false) {
    KPSession::getSession().createNewSession();
    auto& stack = oZAppData::getAppData()->layerStack();
    for (int i = 0; i < kLayers; ++i) {
      auto layer = KPLayer::initWithPixels(photo(kWidth, kHeight, i));
      layer->serialize();
      stack.setCurrentLayerIndex(stack.addLayer(layer));
    }
    stack.serialize();
    preview_.screen();
    finishGpuWork();
  }
  KPKovaViewController& screen() { return preview_.screen(); }
  plat::ui::HeadlessDriver& driver() { return preview_.driver(); }

 private:
  benchsupport::KovaPreviewScreen preview_;
};

// The session goes before the GPU context its layers were made on, which is
// destroyed with the other statics at exit.
std::unique_ptr<LoadSession>& currentSession() {
  static std::unique_ptr<LoadSession> current;
  static const bool released = [] {
    benchsupport::runAtEnd([] { current.reset(); });
    return true;
  }();
  (void)released;
  return current;
}

LoadSession& session() {
  auto& current = currentSession();
  if (!current) current = std::make_unique<LoadSession>();
  return *current;
}

void BM_KovaLoadSession(benchmark::State& state) {
  auto& load = session();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    oZAppData::getAppData()->unloadCurrentProject();
    finishGpuWork();
    state.ResumeTiming();
    load.screen().loadSessionContents();
    finishGpuWork();
    state.PauseTiming();
    if (oZAppData::getAppData()->layerStack().numberOfLayers() != kLayers) {
      state.SkipWithError("the session did not load");
      break;
    }
    load.driver().advance(0.5);
    state.ResumeTiming();
  }
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] = (processCpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
}

// One layer: its JPEG decoded, its stored mask read and merged into the
// alpha, as RGBA pixels ready to upload.
oZImage readLayer(const fs::path& colourPath, const fs::path& maskPath) {
  const cv::Mat colour = cv::imread(colourPath.string(), cv::IMREAD_COLOR);
  oZImage8Bit mask;
  mask.deserializeCompressedFromPath(maskPath);
  oZImage pixels(colour.cols, colour.rows);
  cv::Mat rgba(colour.rows, colour.cols, CV_8UC4, pixels.pixelArray());
  const cv::Mat alpha(mask.height(), mask.width(), CV_8UC1, mask.pixelBuffer());
  const cv::Mat sources[] = {colour, alpha};
  // BGR to RGB, the mask into the fourth channel.
  const int pairs[] = {2, 0, 1, 1, 0, 2, 3, 3};
  cv::mixChannels(sources, 2, &rgba, 1, pairs, 4);
  pixels.forceDirty();
  return pixels;
}

void BM_KovaLoadSession_Reference(benchmark::State& state) {
  session();
  std::vector<std::pair<fs::path, fs::path>> files;
  for (int i = 0; i < kLayers; ++i) {
    const auto layer = oZAppData::getAppData()->layerStack().layerAtIndex(i);
    files.emplace_back(*layer->getImagePathForRead(), *layer->getMaskPathForRead());
  }
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    std::vector<oZImage> decoded(kLayers);
    cv::parallel_for_(cv::Range(0, kLayers), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i)
        decoded[size_t(i)] = readLayer(files[size_t(i)].first, files[size_t(i)].second);
    });
    std::vector<std::shared_ptr<KPMetalImage>> textures;
    for (const auto& pixels : decoded) textures.push_back(KPMetalImage::createWithImage(pixels));
    finishGpuWork();
    benchmark::DoNotOptimize(textures.data());
  }
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] = (processCpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
}

// One load per run; bench/run repeats each three times and takes the median.
BENCHMARK(BM_KovaLoadSession)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::iterations(1))
    ->UseRealTime();
BENCHMARK(BM_KovaLoadSession_Reference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::iterations(1))
    ->UseRealTime();

}  // namespace
