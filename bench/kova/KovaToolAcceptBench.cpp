// Accepting a one-pass colour feature (the channel mixer) in the Kova tool
// section on a 6000 x 4000 layer: the full-size run on the GPU, the layer's
// new files, its thumbnail and the history step, from the toolbar's accept
// until the GPU work is done. Beside it, in the same run: the same colour
// change by OpenCV on all cores (cv::transform over row bands) written as JPEG at 0.8 with
// the thumbnail as PNG; and the floor pass (the layer read once, the target
// written) with the same read-back and the same OpenCV writes. Each runs one
// accept per repetition; bench/run takes the median of three and prints both
// ratios. Report the figures with the machine's load.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>

#include "colortools/KPColorTools.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/oZEditFeature.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "kova/main/KPKovaViewController.h"
#include "kova/main/KPToolSection.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/HeadlessDriver.h"
#include "support/BenchMain.h"
#include "support/FloorPass.h"
#include "support/KovaPreviewScreen.h"
#include "support/RowBands.h"
#include "support/SessionPhotos.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kJpegQuality = 80;
constexpr int kThumbnailSide = 256;

using benchsupport::finishGpuWork;
using benchsupport::photo;
using benchsupport::processCpuSeconds;

// The Kova screen (a preview instance) over a document of one 6000 x 4000
// layer, the channel mixer registered.
class ToolAccept {
 public:
  ToolAccept() : preview_("tool") {
    KPColorTools::install();
    feature_.setCore("KPChannelMixerFilter");
    feature_.setView("KPChannelMixerView");
    feature_.setSettings("KPChannelMixerSettings");
    feature_.setName("Channel Mixer");
    oZImage pixels = photo(kWidth, kHeight, 1);
    preview_.screen().addLayerPixelsConvertToNonPremultiplied(pixels, false);
    finishGpuWork();
  }
  // The feature running, its first dictionaries handed over.
  bool start() {
    const auto section = toolSection();
    if (!section) return false;
    section->startFeature(feature_);
    preview_.driver().advance(0.2);
    finishGpuWork();
    return KPToolSection::isRunning();
  }
  std::shared_ptr<KPToolSection> toolSection() {
    return std::dynamic_pointer_cast<KPToolSection>(preview_.screen().currentSection());
  }
  fs::path output(const char* name) const { return preview_.file(name); }

 private:
  benchsupport::KovaPreviewScreen preview_;
  oZEditFeature feature_;
};

// The layer's JPEG at 0.8 and its thumbnail as PNG, from RGBA pixels.
void writeLikeALayer(const cv::Mat& rgba, const ToolAccept& accept) {
  cv::Mat bgr;
  cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
  cv::imwrite(accept.output("layer.jpg").string(), bgr, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality});
  cv::Mat thumbnail;
  cv::resize(rgba, thumbnail, {kThumbnailSide, kThumbnailSide * rgba.rows / rgba.cols}, 0, 0, cv::INTER_AREA);
  cv::imwrite(accept.output("thumbnail.png").string(), thumbnail);
}

void counters(benchmark::State& state, double cpuStart) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] = (processCpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
}

void BM_KovaToolAccept(benchmark::State& state) {
  auto accept = std::make_unique<ToolAccept>();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    if (!accept->start()) {
      state.SkipWithError("the feature did not start");
      break;
    }
    const auto history = oZAppData::getAppData()->history();
    const size_t steps = history ? history->undoList().size() : 0;
    state.ResumeTiming();
    accept->toolSection()->toolbarAccept();
    finishGpuWork();
    state.PauseTiming();
    if (KPToolSection::isRunning() || !history || history->undoList().size() != steps + 1) {
      state.SkipWithError("the accept did not record one step");
      break;
    }
    state.ResumeTiming();
  }
  counters(state, cpuStart);
  accept.reset();
}

void BM_KovaToolAccept_Reference(benchmark::State& state) {
  auto accept = std::make_unique<ToolAccept>();
  oZImage pixels = photo(kWidth, kHeight, 1);
  const cv::Mat rgba(kHeight, kWidth, CV_8UC4, pixels.pixelArray());
  // A channel mix that keeps alpha.
  const cv::Matx44f mix(0.8F, 0.1F, 0.1F, 0, 0.1F, 0.8F, 0.1F, 0, 0.1F, 0.1F, 0.8F, 0, 0, 0, 0, 1);
  cv::setNumThreads(int(std::thread::hardware_concurrency()));
  const double cpuStart = processCpuSeconds();
  cv::Mat mixed;
  for (auto _ : state) {
    benchsupport::inRowBands(rgba, mixed, rgba.type(),
                             [&mix](const cv::Mat& rows, cv::Mat& out) { cv::transform(rows, out, mix); });
    writeLikeALayer(mixed, *accept);
  }
  counters(state, cpuStart);
  accept.reset();
}

void BM_KovaToolAccept_Floor(benchmark::State& state) {
  auto accept = std::make_unique<ToolAccept>();
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pass = benchfloor::FloorPass::create(context->device(), 1, error);
  if (!pass) return state.SkipWithError(error.c_str());
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return state.SkipWithError("no layer");
  const auto target = KPMetalImage::createWithSize(layer->image()->size());
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    const auto commandBuffer = context->newCommandBuffer();
    pass->encode(*commandBuffer, {layer->image()->texture()}, target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    const auto pixels = target->getPixelRepresentation();
    const cv::Mat rgba(pixels->height(), pixels->width(), CV_8UC4, pixels->pixelArray());
    writeLikeALayer(rgba, *accept);
  }
  counters(state, cpuStart);
  accept.reset();
}

}  // namespace

// One accept per run; bench/run repeats each three times and takes the median.
BENCHMARK(BM_KovaToolAccept)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::iterations(1))
    ->UseRealTime();
BENCHMARK(BM_KovaToolAccept_Reference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::iterations(1))
    ->UseRealTime();
BENCHMARK(BM_KovaToolAccept_Floor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::iterations(1))
    ->UseRealTime();
