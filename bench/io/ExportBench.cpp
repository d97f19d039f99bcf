// Export speed. BM_PsdWrite writes a layered PSD file of 24 photographic
// layers (gradients, noise, some transparency) from read-back pixels, against
// one pass that copies the same layers into a buffer written to a file beside
// it and flushed the same way (the memory and disk bound of any writer).
// BM_JpegExport encodes a composite at quality 0.99 with a normalised
// metadata dictionary through the export's path, written atomically, against
// OpenCV's imwrite of the same pixels (BGR made beforehand) at quality 99 into
// the same folder, flushed alike.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "io/export/oZMetadata.h"
#include "io/export/oZPSD.h"
#include "io/export/oZPSDPixelSource.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/ImageDestination.h"

namespace {

constexpr int kLayers = 24;
constexpr int kPictures = 4;

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorandel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A photograph stand-in: smooth gradients with sensor-like noise, and for
// some pictures a soft-edged transparent surround.
std::shared_ptr<oZImage> photo(int width, int height, int seed) {
  auto image = std::make_shared<oZImage>(width, height);
  uint32_t state = 0x9e3779b9u * uint32_t(seed + 1);
  const double cx = width / 2.0, cy = height / 2.0;
  for (int y = 0; y < height; ++y) {
    uint8_t* pixel = image->getPixelY(0, y);
    for (int x = 0; x < width; ++x, pixel += 4) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const int noise = int(state % 7) - 3;
      const double u = double(x) / width, v = double(y) / height;
      pixel[0] = uint8_t(std::clamp(int(60 + 150 * u + 20 * seed) + noise, 0, 255));
      pixel[1] = uint8_t(std::clamp(int(40 + 160 * v) + noise, 0, 255));
      pixel[2] = uint8_t(std::clamp(int(200 - 120 * u * v) + noise, 0, 255));
      double alpha = 255;
      if (seed % 2 == 1) {
        const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
        alpha = std::clamp((1.0 - r) * 2000.0, 0.0, 255.0);
      }
      pixel[3] = uint8_t(alpha);
    }
  }
  return image;
}

struct Pictures {
  std::vector<std::shared_ptr<oZImage>> layers;
  int width = 0;
  int height = 0;

  static const Pictures& of(int width, int height) {
    static Pictures cached;
    if (cached.width != width || cached.height != height) {
      cached.layers.clear();
      cached.width = width;
      cached.height = height;
      for (int i = 0; i < kPictures; ++i) cached.layers.push_back(photo(width, height, i));
    }
    return cached;
  }
};

class ReadBackPixels : public oZPSDPixelSource {
 public:
  explicit ReadBackPixels(const Pictures& pictures) : pictures_(pictures) {}
  std::shared_ptr<oZImage> layerPixels(KPLayerStack&, int index, plat::Size) override {
    return pictures_.layers[size_t(index % kPictures)];
  }
  std::shared_ptr<oZImage> compositePixels(KPLayerStack&, bool) override { return pictures_.layers[0]; }

 private:
  const Pictures& pictures_;
};

void BM_PsdWrite(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const Pictures& pictures = Pictures::of(width, height);
  auto stack = std::make_shared<KPLayerStack>();
  for (int i = 0; i < kLayers; ++i) stack->addLayer(std::make_shared<KPLayer>());
  stack->updateBaseSize({double(width), double(height)});
  BenchFolder folder;
  for (auto _ : state) {
    oZPSD psd(stack);
    psd.setPixelSource(std::make_shared<ReadBackPixels>(pictures));
    if (!psd.writeToURLUsePreviewLayers(folder.path() / "layers.psd", false))
      state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kLayers + 1) * width * height * 4);
  state.counters["file_MB"] = double(std::filesystem::file_size(folder.path() / "layers.psd")) / 1e6;
}

void BM_PsdWrite_Reference(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const Pictures& pictures = Pictures::of(width, height);
  const size_t layerBytes = size_t(width) * size_t(height) * 4;
  std::vector<uint8_t> buffer(layerBytes);
  BenchFolder folder;
  const auto temporary = folder.path() / ".copy.tmp";
  const auto target = folder.path() / "copy.bin";
  for (auto _ : state) {
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (int i = 0; ok && i <= kLayers; ++i) {
      std::memcpy(buffer.data(), pictures.layers[size_t(i % kPictures)]->pixelArray(), layerBytes);
      ok = write(fd, buffer.data(), layerBytes) == ssize_t(layerBytes);
    }
    ok = ok && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kLayers + 1) * int64_t(layerBytes));
}

plat::Value normalisedMetadata() {
  const plat::Value photo = plat::Value::dictionary({
      {"Orientation", 6},
      {"{TIFF}", plat::Value::dictionary({{"Orientation", 6}, {"Make", "Camerica"}, {"Model", "One"}})},
      {"{EXIF}",
       plat::Value::dictionary({{"FNumber", 1.8}, {"ExposureTime", 0.008}, {"PixelXDimension", 4032}})},
      {"{GPS}", plat::Value::dictionary({{"Latitude", 45.75}, {"LatitudeRef", "N"}})},
      {"{IPTC}", plat::Value::dictionary({{"City", "Lyon"}})},
  });
  return oZMetadata(photo, oZMetadata::softwareForEdition(false, false, "1.0 (1)")).dictionary();
}

void BM_JpegExport(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const auto pixels = photo(width, height, 0);
  const auto image = plat::graphics::Image::fromRGBA(
      width, height, std::span<const uint8_t>(pixels->pixelArray(), size_t(width) * size_t(height) * 4));
  const plat::Value metadata = normalisedMetadata();
  BenchFolder folder;
  for (auto _ : state) {
    // The composite arrives as a fresh read-back, handed over whole.
    state.PauseTiming();
    plat::graphics::Image composite = *image;
    state.ResumeTiming();
    auto destination = plat::imageio::ImageDestination::create(plat::imageio::kTypeJpeg, 0.99);
    destination->addImage(std::move(composite), metadata);
    if (!destination->finalizeToFile(folder.path() / "export.jpg")) state.SkipWithError("export failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

void BM_JpegExport_Reference(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const auto pixels = photo(width, height, 0);
  cv::Mat bgr;
  cv::cvtColor(cv::Mat(height, width, CV_8UC4, pixels->pixelArray()), bgr, cv::COLOR_RGBA2BGR);
  BenchFolder folder;
  const auto path = folder.path() / "reference.jpg";
  for (auto _ : state) {
    bool ok = cv::imwrite(path.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 99});
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ok = ok && fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!ok) state.SkipWithError("imwrite failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

void psdSizes(benchmark::internal::Benchmark* bench) {
  bench->Args({1000, 750})->Args({2000, 1500})->Args({4000, 3000});
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

void jpegSizes(benchmark::internal::Benchmark* bench) {
  bench->Args({1500, 1000})->Args({3000, 2000})->Args({6000, 4000});
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
}

BENCHMARK(BM_PsdWrite)->Apply(psdSizes);
BENCHMARK(BM_PsdWrite_Reference)->Apply(psdSizes);
BENCHMARK(BM_JpegExport)->Apply(jpegSizes);
BENCHMARK(BM_JpegExport_Reference)->Apply(jpegSizes);

}  // namespace

BENCHMARK_MAIN();
