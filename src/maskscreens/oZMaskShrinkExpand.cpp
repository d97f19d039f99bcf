/*
 * Runs the morphology on OpenCV matrices that wrap the stored vector and the image's pixels
 * without copying them. An input set once serves many applyTo calls, which read it and write only
 * channel 3 of the target; after release, applyTo does nothing until a new input is set.
 */
#include "maskscreens/oZMaskShrinkExpand.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "core/RowBands.h"
#include "core/SquareMorphology.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"

int oZMaskShrinkExpand::kernelSize(float shrinkValue) {
  // The distance from the middle without its sign: 0.7 and 0.3 both give 20, so the direction has
  // to reach applyTo separately as `expand`.
  return static_cast<int>(std::abs(std::round((shrinkValue - 0.5F) * 100.0F)));
}

bool oZMaskShrinkExpand::shrinkChanged(float shrinkValue) {
  // Half as fine as kernelSize: 0.507 gives a kernel of 1 but counts as unchanged here, while 0.52
  // counts as changed.
  return std::abs(std::round((shrinkValue - 0.5F) * 50.0F)) >= 1;
}

void oZMaskShrinkExpand::release() {
  input_.clear();
  width_ = height_ = 0;
}

// The vector must hold width * height bytes; applyTo wraps it with these sizes and does not check
// them.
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
  const cv::Mat in(height_, width_, CV_8UC1, input_.data());
  cv::Mat rgba(source.height(), source.width(), CV_8UC4, source.pixelArray());
  // k 0 and 1 copy the input.
  const int kernel = std::max(k, 1);
  if (source.width() == width_ && source.height() == height_) {
    squaremorphology::applyIntoAlpha(in, rgba, kernel, expand);
  } else {
    // The kernel counts pixels of the input, not of the source: with a 4096-pixel copy of an
    // 8192-pixel side, k = 20 spans about 40 source pixels.
    cv::Mat out, full;
    squaremorphology::apply(in, out, kernel, expand);
    cv::resize(out, full, cv::Size(source.width(), source.height()), 0, 0, cv::INTER_LINEAR);
    rowbands::forEachRowBand(rgba.rows, [&](int firstRow, int endRow) {
      cv::Mat rows = rgba.rowRange(firstRow, endRow);
      cv::insertChannel(full.rowRange(firstRow, endRow), rows, 3);
    });
  }
  // The alpha was written straight through pixelArray, so the image has to be told that it
  // changed.
  source.forceAlphaDirty();
}
