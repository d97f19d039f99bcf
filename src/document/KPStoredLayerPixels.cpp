#include "document/KPStoredLayerPixels.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAlphaChannel = 3;
// Bytes the decodes of one batch may hold at once.
constexpr double kBatchBudgetBytes = 2e9;
// Copies of a layer's RGBA pixels alive during its decode.
constexpr double kCopiesPerDecode = 3;
constexpr size_t kMaxBatch = 8;

}  // namespace

std::shared_ptr<oZImage> KPStoredLayerPixels::readColour(const fs::path& path) {
  const auto source = plat::imageio::ImageSource::createWithFile(path);
  if (!source) return nullptr;
  const auto decoded = source->createImage();
  if (!decoded) return nullptr;
  return oZImage::createWithImageDirect(*decoded);
}

KPStoredLayerPixels KPStoredLayerPixels::read(const Files& files) {
  KPStoredLayerPixels result;
  result.pixels_ = readColour(files.image);
  if (!result.pixels_) return result;
  std::error_code error;
  if (!files.mask || !fs::exists(*files.mask, error)) return result;
  oZImage8Bit mask(result.pixels_->size());
  std::ifstream in(*files.mask, std::ios::binary);
  if (in && mask.deserializeCompressedFromFile(in) && mask.width() == result.pixels_->width() &&
      mask.height() == result.pixels_->height()) {
    mask.copyToChannel(*result.pixels_, kAlphaChannel);
    result.maskFound_ = true;
  } else {
    plat::logWarning("Unusable mask file {}; the layer stays opaque", files.mask->string());
  }
  return result;
}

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

size_t KPStoredLayerPixels::batchFor(int maxSide) {
  const double side = std::max(1, maxSide);
  const double layerBytes = side * side * 4 * kCopiesPerDecode;
  const auto fitting = static_cast<size_t>(std::max(1.0, std::floor(kBatchBudgetBytes / layerBytes)));
  const auto cores = static_cast<size_t>(std::max(1, cv::getNumThreads()));
  return std::min({fitting, cores, kMaxBatch});
}
