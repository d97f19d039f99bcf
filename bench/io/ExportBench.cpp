// Export speed. BM_PsdWrite writes a layered PSD file (photographic layers:
// gradients, noise, some transparency) from pixels already read back, in
// three shapes: 100 layers of 1001 x 777, 10 of 4000 x 3000 and 2 of
// 8000 x 8000. Its reference writes the same bytes the straightforward fast
// way (PsdReferenceWriter: channel planes packed on all cores, one buffered
// sequential write); the two files are compared once before timing.
// BM_JpegExport encodes a composite at quality 0.99 with a normalised
// metadata dictionary through the export's path, written atomically, against
// OpenCV's imwrite of the same pixels (BGR made beforehand) at quality 99 into
// the same folder, flushed alike.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "PsdReferenceWriter.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "io/export/oZMetadata.h"
#include "io/export/oZPSD.h"
#include "io/export/oZPSDPixelSource.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/ColorProfile.h"
#include "platform/imageio/ImageDestination.h"
#include "support/BenchMain.h"

namespace {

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

// The pictures of one document shape, made once: at most four distinct
// layers (two at the largest size), cycled; the merged image has the
// transparent surround, so its matting is part of the work.
struct Pictures {
  std::vector<std::shared_ptr<oZImage>> distinct;
  std::vector<std::shared_ptr<oZImage>> layers;
  int width = 0;
  int height = 0;

  static const Pictures& of(int width, int height, int layerCount) {
    static Pictures cached;
    if (cached.width != width || cached.height != height || int(cached.layers.size()) != layerCount) {
      cached.distinct.clear();
      cached.layers.clear();
      cached.width = width;
      cached.height = height;
      const int64_t pixels = int64_t(width) * height;
      const int distinct = std::max(2, std::min(layerCount, pixels > 20'000'000 ? 2 : kPictures));
      for (int i = 0; i < distinct; ++i) cached.distinct.push_back(photo(width, height, i));
      for (int i = 0; i < layerCount; ++i) cached.layers.push_back(cached.distinct[size_t(i % distinct)]);
    }
    return cached;
  }
  const oZImage& merged() const { return *distinct[1]; }
};

std::shared_ptr<oZImage> copyOf(const oZImage& image) {
  auto copy = std::make_shared<oZImage>(image.width(), image.height());
  copy->copyImage(image);
  return copy;
}

// Hands out the pictures as the GPU source would: the merged image as a
// fresh read-back (a copy).
class ReadBackPixels : public oZPSDPixelSource {
 public:
  explicit ReadBackPixels(const Pictures& pictures) : pictures_(pictures) {}
  std::shared_ptr<oZImage> layerPixels(KPLayerStack&, int index, plat::Size) override {
    return pictures_.layers[size_t(index)];
  }
  // The stacks timed here cast no shadows.
  std::shared_ptr<oZImage> castShadowPixels(KPLayerStack&, int, plat::Size) override { return nullptr; }
  std::shared_ptr<oZImage> compositePixels(KPLayerStack&, bool) override {
    return copyOf(pictures_.merged());
  }

 private:
  const Pictures& pictures_;
};

std::shared_ptr<KPLayerStack> plainStack(int width, int height, int layers) {
  auto stack = std::make_shared<KPLayerStack>();
  for (int i = 0; i < layers; ++i) {
    auto layer = std::make_shared<KPLayer>();
    layer->setBlendInfo(oZBlendInfoMakeDefault());
    stack->addLayer(layer);
  }
  stack->updateBaseSize({double(width), double(height)});
  return stack;
}

bool writeWithEditor(const Pictures& pictures, const std::filesystem::path& file) {
  oZPSD psd(plainStack(pictures.width, pictures.height, int(pictures.layers.size())));
  psd.setPixelSource(std::make_shared<ReadBackPixels>(pictures));
  return psd.writeToURLUsePreviewLayers(file, false);
}

bool writeWithReference(const Pictures& pictures, const std::filesystem::path& file) {
  // The same copy of the merged image the editor's source makes.
  const auto merged = copyOf(pictures.merged());
  PsdReferenceWriter writer(plat::imageio::ColorProfile::sRGB().bytes());
  return writer.write(pictures.layers, *merged, file);
}

std::optional<std::vector<char>> contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

int64_t pixelBytes(const Pictures& pictures) {
  return int64_t(pictures.layers.size() + 1) * pictures.width * pictures.height * 4;
}

void BM_PsdWrite(benchmark::State& state) {
  const Pictures& pictures = Pictures::of(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  BenchFolder folder;
  for (auto _ : state) {
    if (!writeWithEditor(pictures, folder.path() / "layers.psd")) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * pixelBytes(pictures));
  state.counters["file_MB"] = double(std::filesystem::file_size(folder.path() / "layers.psd")) / 1e6;
}

// Where two files first differ; empty when they are the same.
std::string firstDifference(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto first = contents(a), second = contents(b);
  if (!first || !second) return "a file is missing";
  const auto [at, other] = std::mismatch(first->begin(), first->end(), second->begin(), second->end());
  if (at == first->end() && other == second->end()) return {};
  return "the files differ from byte " + std::to_string(at - first->begin()) + " (" +
         std::to_string(first->size()) + " and " + std::to_string(second->size()) + " bytes)";
}

void BM_PsdWrite_Reference(benchmark::State& state) {
  const Pictures& pictures = Pictures::of(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  BenchFolder folder;
  if (!writeWithEditor(pictures, folder.path() / "editor.psd") ||
      !writeWithReference(pictures, folder.path() / "reference.psd")) {
    state.SkipWithError("a write failed");
    return;
  }
  if (const std::string difference =
          firstDifference(folder.path() / "editor.psd", folder.path() / "reference.psd");
      !difference.empty()) {
    state.SkipWithError(("the reference does not write the editor's bytes: " + difference).c_str());
    return;
  }
  std::filesystem::remove(folder.path() / "editor.psd");
  for (auto _ : state) {
    if (!writeWithReference(pictures, folder.path() / "reference.psd")) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * pixelBytes(pictures));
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

// Width, height, layers.
void psdShapes(benchmark::internal::Benchmark* bench) {
  bench->Args({1001, 777, 100})->Args({4000, 3000, 10})->Args({8000, 8000, 2});
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::iterations(3));
}

void jpegSizes(benchmark::internal::Benchmark* bench) {
  bench->Args({1500, 1000})->Args({3000, 2000})->Args({6000, 4000});
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::iterations(4));
}

BENCHMARK(BM_PsdWrite)->Apply(psdShapes);
BENCHMARK(BM_PsdWrite_Reference)->Apply(psdShapes);
BENCHMARK(BM_JpegExport)->Apply(jpegSizes);
BENCHMARK(BM_JpegExport_Reference)->Apply(jpegSizes);

}  // namespace
