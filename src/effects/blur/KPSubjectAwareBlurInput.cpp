/*
 * Makes a reduced copy of an image in which one side of its alpha mask is filled in from the
 * other, and keeps the result for reuse. The source is scaled down on the GPU, read back,
 * in-painted on the CPU and uploaded again. A separate check uses the same scaling to report
 * whether an image has transparency.
 */
#include "effects/blur/KPSubjectAwareBlurInput.h"

#include "brushes/oZPrimitiveInPainter.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImage.h"

namespace {

constexpr int kAlphaChannel = 3;
constexpr int kAlphaChannelMask = 8;

bool hasTransparentPixel(const oZImage& pixels) {
  const size_t count = size_t(pixels.width()) * size_t(pixels.height());
  const uint8_t* p = pixels.pixelArray();
  for (size_t i = 0; i < count; ++i)
    if (p[4 * i + 3] == 0) return true;
  return false;
}

std::shared_ptr<KPMetalImage> resampledCopy(const std::shared_ptr<KPMetalImage>& source, int maxSide) {
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(maxSide, source->size());
  auto copy = KPMetalImage::createWithSize(size);
  // Waits for the copy because both callers read its pixels straight away.
  copy->copyImageWaitUntilCompleted(source, true);
  return copy;
}

}  // namespace

void KPSubjectAwareBlurInput::fillFromKeptPixels(oZImage& pixels, bool isForeground) {
  // Inverting turns alpha 255 into 0, so the opaque side becomes the kept one. Only an exact 0
  // counts as kept.
  if (isForeground) pixels.invertChannel(kAlphaChannel);
  // Alpha 0 now marks the kept pixels; with none there is nothing to
  // continue from, and the copy stays as it is.
  if (hasTransparentPixel(pixels))
    oZPrimitiveInPainter().inpaintUnmaskedHole(pixels);
  else
    pixels.setAlpha(255);
}

bool KPSubjectAwareBlurInput::prepareForImageIsForeground(const std::shared_ptr<KPMetalImage>& source,
                                                          bool isForeground) {
  if (!source) return false;
  // False means nothing was rebuilt: either there is no source, or a filled image for the same
  // side already exists.
  if (mInPaintedImage && isForeground == mLastIsForeground) return false;
  mLastIsForeground = isForeground;
  const auto pixels = resampledCopy(source, kMaxSide)->getPixelRepresentation();
  fillFromKeptPixels(*pixels, isForeground);
  mInPaintedImage = KPMetalImage::createWithImage(*pixels);
  if (alpha_ == Alpha::kRestored)
    mInPaintedImage->copyChannelsChannelsWaitUntilCompleted(source, kAlphaChannelMask, true);
  return true;
}

bool KPSubjectAwareBlurInput::imageHasTransparency(const std::shared_ptr<KPMetalImage>& source) {
  if (!source) return false;
  const auto pixels = resampledCopy(source, kMaskCheckMaxSide)->getPixelRepresentation();
  pixels->checkAlpha();
  return pixels->hasAlpha();
}
