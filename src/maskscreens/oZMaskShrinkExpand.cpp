#include "maskscreens/oZMaskShrinkExpand.h"

#include <opencv2/imgproc.hpp>

#include <bit>
#include <cmath>
#include <cstring>

#include "core/RowBands.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr uint32_t kAlphaBits = kLittleEndian ? 0xFF000000u : 0x000000FFu;
constexpr int kAlphaShift = kLittleEndian ? 24 : 0;

// Puts `alpha` into the alpha bytes of `rgba` (the same number of rows and
// columns), colour untouched. A pixel is handled as one 32-bit word, which
// the compiler turns into vector code.
void writeAlpha(const cv::Mat& alpha, cv::Mat rgba) {
  for (int y = 0; y < alpha.rows; ++y) {
    const uint8_t* values = alpha.ptr<uint8_t>(y);
    uint8_t* pixels = rgba.ptr<uint8_t>(y);
    for (int x = 0; x < alpha.cols; ++x) {
      uint32_t word = 0;
      std::memcpy(&word, pixels + 4 * x, sizeof(word));
      word = (word & ~kAlphaBits) | (uint32_t(values[x]) << kAlphaShift);
      std::memcpy(pixels + 4 * x, &word, sizeof(word));
    }
  }
}

// The k x k square's erosion or dilation of a band; k 0 and 1 copy it.
rowbands::Filter morphology(int k, bool expand) {
  if (k <= 1) return [](const cv::Mat& band, cv::Mat& result) { band.copyTo(result); };
  const cv::Mat square = cv::Mat::ones(k, k, CV_8U);
  return [square, expand](const cv::Mat& band, cv::Mat& result) {
    cv::morphologyEx(band, result, expand ? cv::MORPH_DILATE : cv::MORPH_ERODE, square, cv::Point(-1, -1), 1,
                     cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  };
}

}  // namespace

int oZMaskShrinkExpand::kernelSize(float shrinkValue) {
  return static_cast<int>(std::abs(std::round((shrinkValue - 0.5F) * 100.0F)));
}

bool oZMaskShrinkExpand::shrinkChanged(float shrinkValue) {
  return std::abs(std::round((shrinkValue - 0.5F) * 50.0F)) >= 1;
}

void oZMaskShrinkExpand::release() {
  input_.clear();
  output_.clear();
  width_ = height_ = 0;
}

void oZMaskShrinkExpand::setInput(std::vector<uint8_t> alpha, int width, int height) {
  input_ = std::move(alpha);
  width_ = width;
  height_ = height;
}

void oZMaskShrinkExpand::setInputFromSource(const oZImage& source) {
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(
      kMaxSide, {static_cast<double>(source.width()), static_cast<double>(source.height())});
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  // The source's pixels are read in place; only the alpha channel is kept.
  const cv::Mat rgba(source.height(), source.width(), CV_8UC4, const_cast<uint8_t*>(source.pixelArray()));
  cv::Mat alpha;
  cv::extractChannel(rgba, alpha, 3);
  if (width != source.width() || height != source.height())
    cv::resize(alpha, alpha, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  std::vector<uint8_t> bytes(alpha.begin<uint8_t>(), alpha.end<uint8_t>());
  setInput(std::move(bytes), width, height);
}

void oZMaskShrinkExpand::applyTo(oZImage& source, int k, bool expand) {
  if (!hasInput()) return;
  output_.resize(input_.size());
  const cv::Mat in(height_, width_, CV_8UC1, input_.data());
  cv::Mat out(height_, width_, CV_8UC1, output_.data());
  cv::Mat rgba(source.height(), source.width(), CV_8UC4, source.pixelArray());
  const bool atSourceSize = source.width() == width_ && source.height() == height_;
  // At the source's size each band's result goes into the alpha while it is
  // still in the cache of the core that made it.
  const rowbands::BandBody intoAlpha = [&](int firstRow, int endRow) {
    writeAlpha(out.rowRange(firstRow, endRow), rgba.rowRange(firstRow, endRow));
  };
  rowbands::filterInRowBands(in, out, morphology(k, expand), atSourceSize ? intoAlpha : rowbands::BandBody{});
  if (!atSourceSize) {
    cv::Mat full;
    cv::resize(out, full, rgba.size(), 0, 0, cv::INTER_LINEAR);
    rowbands::forEachRowBand(rgba.rows, [&](int firstRow, int endRow) {
      writeAlpha(full.rowRange(firstRow, endRow), rgba.rowRange(firstRow, endRow));
    });
  }
  source.forceAlphaDirty();
}
