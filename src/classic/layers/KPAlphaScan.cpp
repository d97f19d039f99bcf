/*
 * Looks for one pixel whose alpha passes a test: the image is copied to a size bounded by maxDim,
 * the copy is read back, and the scan stops at the first match. A failed copy or read-back also
 * answers false.
 */
#include "classic/layers/KPAlphaScan.h"

#include <functional>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImage.h"

namespace {

bool anyAlpha(const std::shared_ptr<KPMetalImage>& image, int maxDim,
              const std::function<bool(uint8_t)>& test) {
  if (!image) return false;
  auto copy =
      KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(maxDim, image->size()));
  if (!copy) return false;
  copy->copyImageWaitUntilCompleted(image, true);
  const auto pixels = copy->getPixelRepresentation();
  if (!pixels) return false;
  const size_t count = static_cast<size_t>(pixels->width()) * static_cast<size_t>(pixels->height());
  const uint8_t* rgba = pixels->pixelArray();
  for (size_t i = 0; i < count; ++i) {
    // Four bytes a pixel, alpha last: pixel 2 has its alpha at byte 11.
    if (test(rgba[i * 4 + 3])) return true;
  }
  return false;
}

}  // namespace

bool KPAlphaScan::anyAlphaBelow(const std::shared_ptr<KPMetalImage>& image, int maxDim, uint8_t limit) {
  // The limit itself does not count: with 254, alpha 253 matches and 254 does not.
  return anyAlpha(image, maxDim, [limit](uint8_t alpha) { return alpha < limit; });
}

bool KPAlphaScan::anyAlphaAbove(const std::shared_ptr<KPMetalImage>& image, int maxDim, uint8_t limit) {
  return anyAlpha(image, maxDim, [limit](uint8_t alpha) { return alpha > limit; });
}
