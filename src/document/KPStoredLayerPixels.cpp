/*
 * Turns a layer's stored colour file and optional mask file into one RGBA image. A read opens the
 * image source, accepts the mask only at the source's pixel size, then tries to decode straight
 * into the new pixels; if that fails it decodes to a separate image and copies the mask in
 * afterwards. A missing or unusable mask costs only the transparency, while an unreadable picture
 * gives null pixels. Reads share no variables with each other, which is what lets a batch run them
 * in parallel.
 */
#include "document/KPStoredLayerPixels.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>

#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/RasterCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAlphaChannel = 3;
// Bytes the decodes of one batch may hold at once.
constexpr double kBatchBudgetBytes = 2e9;
// Copies of a layer's RGBA pixels alive during its decode.
constexpr double kCopiesPerDecode = 3;
constexpr size_t kMaxBatch = 8;

bool fits(const oZImage8Bit& mask, const oZImage& pixels) {
  return mask.width() == pixels.width() && mask.height() == pixels.height();
}

bool isOpaque(const oZImage8Bit& mask) {
  const uint8_t* values = mask.pixelBuffer();
  return std::all_of(values, values + size_t(mask.width()) * size_t(mask.height()),
                     [](uint8_t value) { return value == 255; });
}

// The mask of `files` when there is one of width x height.
std::optional<oZImage8Bit> usableMask(const KPStoredLayerPixels::Files& files, int width, int height) {
  std::error_code error;
  if (!files.mask || !fs::exists(*files.mask, error)) return std::nullopt;
  oZImage8Bit mask;
  std::ifstream in(*files.mask, std::ios::binary);
  if (in && mask.deserializeCompressedFromFile(in) && mask.width() == width && mask.height() == height)
    return mask;
  // Reached when the file exists but cannot be opened, does not decompress or has another size; a
  // file that does not exist has already returned without a warning.
  plat::logWarning("Unusable mask file {}; the layer stays opaque", files.mask->string());
  return std::nullopt;
}

// The colour of `source` with its alpha from `mask`, or opaque without one.
// Decoded straight into the layer's pixels, alpha in the same pass, where the
// file allows it: each further full-size copy costs about as much as the
// decode's own writing.
std::shared_ptr<oZImage> pixelsOf(const plat::imageio::ImageSource& source, const oZImage8Bit* mask) {
  const int width = source.pixelWidth();
  const int height = source.pixelHeight();
  auto pixels = std::make_shared<oZImage>(width, height);
  // The span's length comes from the source's size, not the mask's, so a mask passed in must
  // already be width x height; usableMask ensures that.
  const std::span<const uint8_t> alpha =
      mask ? std::span<const uint8_t>(mask->pixelBuffer(), size_t(width) * size_t(height))
           : std::span<const uint8_t>();
  if (!pixels->isEmpty() &&
      plat::imageio::RasterCodec::decodeColourWithAlphaInto(
          source.data(), source.format(), width, height, alpha,
          std::span<uint8_t>(pixels->pixelArray(), size_t(width) * size_t(height) * 4))) {
    pixels->forceDirty();
    pixels->forceAlphaDirty();
    if (mask && isOpaque(*mask)) pixels->setAlpha(255);
    return pixels;
  }
  // The direct decode did not succeed, so `pixels` is replaced and whatever the first attempt
  // wrote is dropped.
  const auto decoded = source.createImage();
  if (!decoded) return nullptr;
  pixels = oZImage::createWithImageDirect(*decoded);
  if (!mask) return pixels;
  // Checked again because usableMask compared against the size the source announced, and here the
  // decoded picture's own size counts.
  if (fits(*mask, *pixels)) {
    mask->copyToChannel(*pixels, kAlphaChannel);
  } else {
    plat::logWarning("A {} x {} mask does not fit its {} x {} picture; the layer stays opaque", mask->width(),
                     mask->height(), pixels->width(), pixels->height());
  }
  return pixels;
}

}  // namespace

std::shared_ptr<oZImage> KPStoredLayerPixels::readColour(const fs::path& path) {
  const auto source = plat::imageio::ImageSource::createWithFile(path);
  return source ? pixelsOf(*source, nullptr) : nullptr;
}

KPStoredLayerPixels KPStoredLayerPixels::read(const Files& files) {
  KPStoredLayerPixels result;
  const auto source = plat::imageio::ImageSource::createWithFile(files.image);
  if (!source) return result;
  const auto mask = usableMask(files, source->pixelWidth(), source->pixelHeight());
  result.pixels_ = pixelsOf(*source, mask ? &*mask : nullptr);
  // The pointer is tested first because fits() dereferences it, and a failed decode leaves it
  // null.
  result.maskFound_ = result.pixels_ && mask && fits(*mask, *result.pixels_);
  return result;
}

// The results are sized before the loop, so each task writes only its own slot and the order
// matches `files`. Passing the count as the number of stripes lets OpenCV hand out layers singly
// instead of in long ranges.
std::vector<KPStoredLayerPixels> KPStoredLayerPixels::readAll(
    const std::vector<std::optional<Files>>& files) {
  std::vector<KPStoredLayerPixels> results(files.size());
  const int count = static_cast<int>(files.size());
  cv::parallel_for_(
      cv::Range(0, count),
      [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i)
          if (const auto& entry = files[size_t(i)]) results[size_t(i)] = read(*entry);
      },
      count);
  return results;
}

// Computed in double so that a large side cannot overflow. A side of 8192 needs 8192 * 8192 * 4 *
// 3, about 805 MB, so two fit; 4096 gives nine, cut to kMaxBatch; 20000 gives less than one and is
// raised to one.
size_t KPStoredLayerPixels::batchFor(int maxSide) {
  const double side = std::max(1, maxSide);
  const double layerBytes = side * side * 4 * kCopiesPerDecode;
  const auto fitting = static_cast<size_t>(std::max(1.0, std::floor(kBatchBudgetBytes / layerBytes)));
  const auto cores = static_cast<size_t>(std::max(1, cv::getNumThreads()));
  return std::min({fitting, cores, kMaxBatch});
}
