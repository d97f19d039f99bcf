/*
 * Hardens an image's alpha to 0 or 255, grows or shrinks it with OpenCV, and runs CPU edits on GPU
 * images. The hardened alpha is written into the caller's image, but the dilated or eroded one is
 * only returned. The GPU round trip reports and stops, leaving the target untouched, if the images
 * don't match or the readback fails.
 */
#include "brushes/KPAlphaMorphology.h"

#include <opencv2/imgproc.hpp>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Invariant.h"

namespace {
constexpr uint8_t kBinariseAbove = 128;
}

cv::Mat KPAlphaMorphology::createOutlineInput(const oZImage& image) {
  cv::Mat alpha(image.height(), image.width(), CV_8UC1);
  const uint8_t* pixels = image.pixelArray();
  // One flat index serves both sides because a newly created matrix has no padding between rows.
  for (size_t i = 0; i < alpha.total(); ++i) alpha.data[i] = pixels[i * 4 + 3];
  return alpha;
}

std::vector<uint8_t> KPAlphaMorphology::binariseAndApply(oZImage& image, int amount, Operation operation) {
  uint8_t* pixels = image.pixelArray();
  const size_t count = size_t(image.width()) * size_t(image.height());
  // The test is strict: 128 becomes 0 and 129 becomes 255.
  for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = pixels[i * 4 + 3] > kBinariseAbove ? 255 : 0;
  image.forceAlphaDirty();
  const cv::Mat input = createOutlineInput(image);
  if (amount < 0) {
    plat::reportInvariant("KPAlphaMorphology::binariseAndApply", "negative amount {}", amount);
    return {input.data, input.data + input.total()};
  }
  // OpenCV rejects an empty matrix, so an image without pixels ends here.
  if (count == 0) return {};
  const cv::Mat kernel = amount == 0 ? cv::Mat() : cv::Mat(cv::Mat::ones(amount, amount, CV_8UC1));
  cv::Mat output;
  if (operation == Operation::Dilate) {
    // The default border value keeps pixels outside the image from affecting either operation, so
    // erosion doesn't eat inwards from the image edge.
    cv::dilate(input, output, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
  } else {
    cv::erode(input, output, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
  }
  return {output.data, output.data + output.total()};
}

void KPAlphaMorphology::applyThroughCpu(const std::shared_ptr<KPMetalImage>& source,
                                        const std::shared_ptr<KPMetalImage>& target, const char* operation,
                                        const std::function<void(oZImage&)>& change) {
  if (!source || !target || source->size() != target->size()) {
    plat::reportInvariant(operation, "needs a source and a target of one size");
    return;
  }
  const auto pixels = source->getPixelRepresentation();
  if (!pixels) {
    plat::reportInvariant(operation, "the source could not be read back");
    return;
  }
  change(*pixels);
  target->updateTexture(*pixels);
}
