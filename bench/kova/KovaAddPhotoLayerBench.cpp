// Adding a photo as a layer on the Kova main screen, high-resolution import
// on: a 6000 x 4000 JPEG decoded and taken through the ready-image path
// (pixels at the import limit, the one add step: layer written as JPEG, its
// mask and the snapshot as PNG, the texture made) up to the finishing steps,
// against OpenCV doing the same file work (decode; JPEG at 0.8, mask and
// snapshot PNG) plus one texture upload, in the same run. Report the
// figures with the machine's load.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "classic/layers/KPPickedPixels.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/HeadlessDriver.h"
#include "support/BenchMain.h"
#include "support/KovaPreviewScreen.h"
#include "support/SessionPhotos.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kJpegQuality = 80;

using benchsupport::finishGpuWork;
using benchsupport::photo;
using benchsupport::processCpuSeconds;

// A data folder with the photo as a JPEG file, and the Kova screen (a
// preview instance) over an open document.
class AddPhoto {
 public:
  AddPhoto() : preview_("add") {
    oZImage pixels = photo(kWidth, kHeight, 1);
    const cv::Mat rgba(kHeight, kWidth, CV_8UC4, pixels.pixelArray());
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    cv::imwrite(jpeg().string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 92});
    preview_.screen();
    finishGpuWork();
  }
  fs::path jpeg() const { return preview_.file("photo.jpg"); }
  fs::path output(const char* name) const { return preview_.file(name); }
  KPKovaViewController& screen() { return preview_.screen(); }

 private:
  benchsupport::KovaPreviewScreen preview_;
};

void BM_KovaAddPhotoLayer(benchmark::State& state) {
  auto add = std::make_unique<AddPhoto>();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    oZAppData::getAppData()->unloadCurrentProject();
    finishGpuWork();
    state.ResumeTiming();
    const auto source = plat::imageio::ImageSource::createWithFile(add->jpeg());
    const auto image = source ? source->createUprightImage() : std::nullopt;
    const auto pixels =
        image ? KPPickedPixels::fromImage(*image, {0, 0, 1, 1}, KPPickedPixels::maxSideFor(std::nullopt))
              : nullptr;
    if (!pixels) {
      state.SkipWithError("the photo could not be read");
      break;
    }
    add->screen().addLayerPixelsConvertToNonPremultiplied(*pixels, true);
    finishGpuWork();
    state.PauseTiming();
    if (oZAppData::getAppData()->layerStack().numberOfLayers() != 1) {
      state.SkipWithError("no layer was added");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] = (processCpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
  add.reset();
}

void BM_KovaAddPhotoLayer_Reference(benchmark::State& state) {
  auto add = std::make_unique<AddPhoto>();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    const cv::Mat bgr = cv::imread(add->jpeg().string(), cv::IMREAD_COLOR);
    oZImage pixels(bgr.cols, bgr.rows);
    cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, pixels.pixelArray());
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    pixels.forceDirty();
    cv::imwrite(add->output("layer.jpg").string(), bgr, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality});
    cv::Mat alpha;
    cv::extractChannel(rgba, alpha, 3);
    cv::imwrite(add->output("mask.png").string(), alpha);
    cv::Mat snapshot;
    cv::resize(bgr, snapshot, {512, 512 * bgr.rows / bgr.cols}, 0, 0, cv::INTER_AREA);
    cv::imwrite(add->output("snapshot.png").string(), snapshot);
    const auto texture = KPMetalImage::createWithImage(pixels);
    finishGpuWork();
    benchmark::DoNotOptimize(texture.get());
  }
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] = (processCpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
  add.reset();
}

// One add per run; bench/run repeats each three times and takes the median.
BENCHMARK(BM_KovaAddPhotoLayer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::iterations(1))
    ->UseRealTime();
BENCHMARK(BM_KovaAddPhotoLayer_Reference)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::iterations(1))
    ->UseRealTime();

}  // namespace
