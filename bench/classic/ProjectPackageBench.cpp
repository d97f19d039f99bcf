// Packing a session as a project package: createProjectFile on 8 layers with
// masks (photographic colour, soft-edged alpha) of the sizes photos come in,
// from 1024 x 768 to 4096 x 3072 (the argument is the width), against a
// straightforward program doing the same file work in the same run: decode
// each stored layer JPEG with OpenCV, encode it again at quality 80, write it
// and its mask with the same 8-bit compression (the layers at once, as many as
// the project packs at once), zip the folder with libzip storing entries, and
// scramble the head.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <thread>
#include <vector>

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalContext.h"
#include "maskscreens/oZFileEncryptor.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/BenchMain.h"
#include "support/SessionPhotos.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLayers = 8;
constexpr int kAlphaChannel = 3;

using benchsupport::finishGpuWork;
using benchsupport::photo;
using benchsupport::processCpuSeconds;

// A session of eight layers whose files are written as editing leaves them.
class PackSession {
 public:
  explicit PackSession(int width)
      : width_(width),
        folder_(fs::temp_directory_path() / ("vorandel-pack-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    plat::Paths::setDataDirectory(folder_);
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    oZCommon::setSessionFolder("bench");
    fs::create_directories(oZCommon::getLibraryFolder(true));
    auto stack = std::make_shared<KPLayerStack>();
    oZAppData::getAppData()->setLayerStack(stack);
    for (int i = 0; i < kLayers; ++i) {
      const oZImage pixels = photo(width, width * 3 / 4, i);
      auto layer = KPLayer::initWithPixels(pixels);
      layer->serialize();
      auto& mask = masks_.emplace_back(pixels.size());
      mask.copyFromChannel(pixels, kAlphaChannel);
      stack->addLayer(layer);
      layers_.push_back(layer);
    }
    stack->setCurrentLayerIndex(kLayers - 1);
    stack->serialize();
    controller_ = plat::ui::ViewController::make<KPCommonViewController>();
    finishGpuWork();
  }
  ~PackSession() {
    controller_.reset();
    layers_.clear();
    oZAppData::releaseSharedInstance();
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  int width() const { return width_; }
  KPCommonViewController& controller() { return *controller_; }
  const std::vector<std::shared_ptr<KPLayer>>& layers() const { return layers_; }
  const oZImage8Bit& mask(size_t index) const { return masks_[index]; }
  fs::path referenceFolder() const { return folder_ / "reference"; }

 private:
  int width_;
  fs::path folder_;
  std::vector<std::shared_ptr<KPLayer>> layers_;
  std::vector<oZImage8Bit> masks_;
  std::shared_ptr<KPCommonViewController> controller_;
};

// One session at a time: they share the process-wide editor state.
// The session goes before the GPU context its layers were made on, which is
// destroyed with the other statics at exit.
std::unique_ptr<PackSession>& currentSession() {
  static std::unique_ptr<PackSession> current;
  static const bool released = [] {
    benchsupport::runAtEnd([] { current.reset(); });
    return true;
  }();
  (void)released;
  return current;
}

PackSession& session(int width) {
  auto& current = currentSession();
  if (!current || current->width() != width) {
    current.reset();
    current = std::make_unique<PackSession>(width);
  }
  return *current;
}

void BM_ProjectPackage(benchmark::State& state) {
  auto& pack = session(int(state.range(0)));
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    const auto package = pack.controller().createProjectFile();
    if (!package) {
      state.SkipWithError("no package was made");
      break;
    }
    state.PauseTiming();
    fs::remove(*package);
    state.ResumeTiming();
  }
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] = (processCpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
}

// One layer's files: its JPEG decoded and encoded again, and its mask.
void packLayer(const PackSession& pack, size_t index, const fs::path& folder) {
  const std::vector<int> quality = {cv::IMWRITE_JPEG_QUALITY, 80};
  const auto& layer = *pack.layers()[index];
  const cv::Mat colour = cv::imread(layer.getImagePathForRead()->string(), cv::IMREAD_COLOR);
  std::vector<uint8_t> jpeg;
  cv::imencode(".jpg", colour, jpeg, quality);
  std::ofstream(folder / layer.imageFileName(layer.editSequence()), std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  pack.mask(index).serializeCompressedToPath(folder / layer.maskFileName(layer.editSequence()));
}

// The layers are packed at once, as many as the project packs at once (one
// per core, at most eight).
void BM_ProjectPackage_Reference(benchmark::State& state) {
  auto& pack = session(int(state.range(0)));
  const double cpuStart = processCpuSeconds();
  const fs::path folder = pack.referenceFolder();
  const fs::path package = folder.string() + ".vdl";
  const int layers = int(pack.layers().size());
  const int inFlight = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    cv::parallel_for_(
        cv::Range(0, layers),
        [&](const cv::Range& range) {
          for (int i = range.start; i < range.end; ++i) packLayer(pack, size_t(i), folder);
        },
        double(inFlight));
    plat::ZipArchive::createFromFolder(folder, package, plat::ZipArchive::Compression::Store);
    oZFileEncryptor::encryptFileWithKey(package, oZFileEncryptor::kProjectPackageKey);
    state.PauseTiming();
    fs::remove(package);
    state.ResumeTiming();
  }
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] = (processCpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
}

BENCHMARK(BM_ProjectPackage)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(3));
BENCHMARK(BM_ProjectPackage_Reference)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(3));

}  // namespace
