/*
 * Makes a resized GPU copy of an image, and views a CPU image's pixels as bytes.
 */
#include "extraction/ImageCopies.h"

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"

std::shared_ptr<KPMetalImage> scaledCopyOfImage(const std::shared_ptr<KPMetalImage>& source,
                                                plat::Size size) {
  if (!source) return nullptr;
  auto copy = KPMetalImage::createWithSize(size);
  if (copy) copy->copyImageWaitUntilCompleted(source, true);
  return copy;
}

std::span<const uint8_t> rgbaBytesOf(const oZImage& image) {
  // The span borrows the pixels, so the image must outlive it.
  return {image.pixelArray(), size_t(image.width()) * size_t(image.height()) * 4};
}
