// Packing a session as a project package: createProjectFile on 8 layers of
// 4096 x 3072 with masks (photographic colour, soft-edged alpha), against a
// straightforward program doing the same file work in the same run: decode
// each stored layer JPEG with OpenCV, encode it again at quality 80, write it
// and its mask with the same 8-bit compression, zip the folder with libzip
// storing entries, and scramble the head.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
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

namespace fs = std::filesystem;

namespace {

constexpr int kLayers = 8;
constexpr int kWidth = 4096;
constexpr int kHeight = 3072;
constexpr int kAlphaChannel = 3;

// Smooth gradients with sensor-like noise under a soft elliptical mask.
oZImage photo(int seed) {
  oZImage image(kWidth, kHeight);
  uint32_t state = 0x9e3779b9u * uint32_t(seed + 1);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* pixel = image.getPixelY(0, y);
    for (int x = 0; x < kWidth; ++x, pixel += 4) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const int noise = int(state % 7) - 3;
      const double u = double(x) / kWidth, v = double(y) / kHeight;
      pixel[0] = uint8_t(std::clamp(int(60 + 150 * u + 15 * seed) + noise, 0, 255));
      pixel[1] = uint8_t(std::clamp(int(40 + 160 * v) + noise, 0, 255));
      pixel[2] = uint8_t(std::clamp(int(200 - 120 * u * v) + noise, 0, 255));
      const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
      pixel[3] = uint8_t(std::clamp((1.05 - r) * 1500.0, 0.0, 255.0));
    }
  }
  return image;
}

void finishGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// A session of eight layers whose files are written as editing leaves them.
class PackSession {
 public:
  PackSession() : folder_(fs::temp_directory_path() / ("vorandel-pack-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    plat::Paths::setDataDirectory(folder_);
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    oZCommon::setSessionFolder("bench");
    fs::create_directories(oZCommon::getLibraryFolder(true));
    auto stack = std::make_shared<KPLayerStack>();
    oZAppData::getAppData()->setLayerStack(stack);
    for (int i = 0; i < kLayers; ++i) {
      const oZImage pixels = photo(i);
      auto layer = KPLayer::initWithPixels(pixels);
      layer->serialize();
      auto& mask = masks_.emplace_back(plat::Size{kWidth, kHeight});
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
  KPCommonViewController& controller() { return *controller_; }
  const std::vector<std::shared_ptr<KPLayer>>& layers() const { return layers_; }
  const oZImage8Bit& mask(size_t index) const { return masks_[index]; }
  fs::path referenceFolder() const { return folder_ / "reference"; }

 private:
  fs::path folder_;
  std::vector<std::shared_ptr<KPLayer>> layers_;
  std::vector<oZImage8Bit> masks_;
  std::shared_ptr<KPCommonViewController> controller_;
};

PackSession& session() {
  static PackSession instance;
  return instance;
}

void BM_ProjectPackage(benchmark::State& state) {
  auto& pack = session();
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
}

void BM_ProjectPackage_Reference(benchmark::State& state) {
  auto& pack = session();
  const fs::path folder = pack.referenceFolder();
  const fs::path package = folder.string() + ".vdl";
  const std::vector<int> quality = {cv::IMWRITE_JPEG_QUALITY, 80};
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (size_t i = 0; i < pack.layers().size(); ++i) {
      const auto& layer = *pack.layers()[i];
      const cv::Mat colour = cv::imread(layer.getImagePathForRead()->string(), cv::IMREAD_COLOR);
      std::vector<uint8_t> jpeg;
      cv::imencode(".jpg", colour, jpeg, quality);
      std::ofstream(folder / layer.imageFileName(layer.editSequence()), std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
      pack.mask(i).serializeCompressedToPath(folder / layer.maskFileName(layer.editSequence()));
    }
    plat::ZipArchive::createFromFolder(folder, package, plat::ZipArchive::Compression::Store);
    oZFileEncryptor::encryptFileWithKey(package, oZFileEncryptor::kProjectPackageKey);
    state.PauseTiming();
    fs::remove(package);
    state.ResumeTiming();
  }
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

BENCHMARK(BM_ProjectPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ProjectPackage_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
