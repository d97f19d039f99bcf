/*
 * Turns the alpha of an image into a trimap, hands it with the colours to one of two solvers and
 * stores the result as the new alpha. Both paths work on copies inside guarded, and writeAlpha
 * comes last, so an early return or an exception from the solver leaves the image untouched.
 */
#include "extraction/oZMattWrapper.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <exception>
#include <span>

#include "core/oZImage.h"
#include "extraction/SharedSamplingSolver.h"
#include "extraction/globalmatting.h"
#include "platform/foundation/Log.h"

namespace {

// The input's alpha, blurred when asked, as trimap levels: `channels` equal
// bytes per pixel, each level passed through `toLevel`.
template <typename ToLevel>
cv::Mat trimapMatrix(const oZImage& image, int blur, int channels, ToLevel toLevel) {
  // The blur runs on this copy because the image's own alpha has to survive a solver that fails
  // later.
  oZImage trimapImage(image.width(), image.height());
  trimapImage.copyImage(image);
  if (blur >= 1) trimapImage.stackBlurOnlyAlpha(blur);
  cv::Mat trimap(image.height(), image.width(), CV_8UC(channels));
  const uint8_t* pixels = trimapImage.pixelArray();
  for (int y = 0; y < image.height(); ++y) {
    uint8_t* row = trimap.ptr<uint8_t>(y);
    for (int x = 0; x < image.width(); ++x) {
      // Alpha is the fourth byte of a pixel: at (3, 2) in an image 10 wide the index is (2 × 10 +
      // 3) × 4 + 3 = 95. The casts make the product size_t before it can overflow an int.
      const uint8_t level = toLevel(pixels[(size_t(y) * size_t(image.width()) + size_t(x)) * 4 + 3]);
      for (int k = 0; k < channels; ++k) row[x * channels + k] = level;
    }
  }
  return trimap;
}

cv::Mat colourMatrix(oZImage& image) {
  // This matrix is a view of the image's bytes, not a copy, and assumes rows without padding. The
  // conversion writes into a matrix of its own, so the solvers never get the image's memory.
  const cv::Mat rgba(image.height(), image.width(), CV_8UC4, image.pixelArray());
  cv::Mat rgb;
  cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
  return rgb;
}

// `values` must hold width × height entries in row order, each from 0 to 255, as the cast keeps
// just the low byte.
template <typename Value>
void writeAlpha(oZImage& image, const Value* values) {
  uint8_t* pixels = image.pixelArray();
  const size_t count = size_t(image.width()) * size_t(image.height());
  for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = static_cast<uint8_t>(values[i]);
  image.forceAlphaDirty();
}

bool refuseEmpty(const oZImage& image, const char* path) {
  if (!image.isEmpty() && image.width() > 0 && image.height() > 0) return false;
  plat::logError("oZMattWrapper: {} matting of an empty image", path);
  return true;
}

// The matrix library's exceptions stop here; the alpha is written only after
// the solver succeeded, so a failure leaves it as it was.
template <typename Run>
bool guarded(const char* path, Run run) {
  // A false returned by `run` passes through unchanged; an exception is logged and becomes false.
  try {
    return run();
  } catch (const cv::Exception& error) {
    plat::logError("oZMattWrapper: {} matting failed: {}", path, error.what());
  } catch (const std::exception& error) {
    plat::logError("oZMattWrapper: {} matting failed: {}", path, error.what());
  }
  return false;
}

}  // namespace

bool oZMattWrapper::runMattingOnMaskedImageAfterBlurUsingAlgo(oZImage& image, int blur, int algo) {
  if (algo == 1) return runMattingOnMaskedImageGlobalBlur(image, blur);
  return runMattingOnMaskedImageSharedBlur(image, blur);
}

bool oZMattWrapper::runMattingOnMaskedImageSharedBlur(oZImage& image, int blur) {
  if (refuseEmpty(image, "shared")) return false;
  return guarded("shared", [&] {
    const cv::Mat trimap = trimapMatrix(image, blur, 3, [](uint8_t a) { return a; });
    const cv::Mat colour = colourMatrix(image);
    SharedSamplingSolver solver;
    if (!solver.attachImage(colour) || !solver.attachTrimap(trimap)) return false;
    const std::span<const int32_t> matte = solver.computeMatte();
    // writeAlpha reads one value per pixel without a bound of its own, so an empty or short matte
    // has to stop here.
    if (matte.size() != size_t(image.width()) * size_t(image.height())) return false;
    writeAlpha(image, matte.data());
    return true;
  });
}

bool oZMattWrapper::runMattingOnMaskedImageGlobalBlur(oZImage& image, int blur,
                                                      std::optional<uint64_t> seed) {
  if (refuseEmpty(image, "global")) return false;
  return guarded("global", [&] {
    const cv::Mat trimap =
        trimapMatrix(image, blur, 1, [](uint8_t a) { return a == 0 || a == 255 ? a : uint8_t{128}; });
    const cv::Mat colour = colourMatrix(image);
    cv::Mat foreground;
    cv::Mat alpha;
    globalMatting(colour, trimap, foreground, alpha, nullptr, seed);
    writeAlpha(image, alpha.ptr<uint8_t>());
    return true;
  });
}
