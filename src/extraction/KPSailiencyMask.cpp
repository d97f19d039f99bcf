/*
 * Masks the whole current layer from a saliency map computed on a reduced copy of it. The map
 * becomes a grey image, is scaled to the size of that copy, and then either drives a trimap for
 * matting or serves as the alpha itself. The copy's pixels are edited in place and uploaded before
 * applyMaskOnRect; a step that yields nothing ends the run with false before that call.
 */
#include "extraction/KPSailiencyMask.h"

#include <array>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "extraction/ImageCopies.h"
#include "extraction/oZMattWrapper.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/Log.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/SaliencyRequest.h"

namespace {

constexpr int kSharedSampling = 0;

std::shared_ptr<KPMetalImage> saliencyImage(const plat::ml::MultiArray& map) {
  // The map's first extent is the height, the reverse of the width-first score arrays in
  // KPObjectMask.
  const int height = map.shape()[0];
  const int width = map.shape()[1];
  oZImage pixels(width, height);
  uint8_t* pixel = pixels.pixelArray();
  const float* value = map.floatData();
  for (size_t i = 0; i < map.count(); ++i, pixel += 4) {
    // Expects float values from 0 to 1, as nothing is clamped here. Adding 0.5 rounds to the
    // nearest level: 0.5 becomes 128.
    pixel[0] = pixel[1] = pixel[2] = uint8_t(value[i] * 255.0f + 0.5f);
    pixel[3] = 255;
  }
  return KPMetalImage::createWithImage(pixels);
}

}  // namespace

bool KPSailiencyMask::doMaskCurrentLayer() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return false;
  const auto copy = scaledCopyOfImage(
      layer->image(), oZUtility::getMaxSizeForMaxDimArbitrarySize(kWorkingSide, layer->image()->size()));
  const auto layerCopy = copy ? copy->getPixelRepresentation() : nullptr;
  if (!layerCopy) return false;
  const auto map = plat::ml::SaliencyRequest::computeSaliency(rgbaBytesOf(*layerCopy), layerCopy->width(),
                                                              layerCopy->height());
  if (!map) {
    plat::logError("The saliency request found no map");
    return false;
  }
  const auto saliency = saliencyImage(*map);
  return saliency && applyMattingAndMaskOriginalImage(saliency, *layerCopy);
}

bool KPSailiencyMask::applyMattingAndMaskOriginalImage(const std::shared_ptr<KPMetalImage>& saliency,
                                                       oZImage& originalImage) {
  if (!saliency || originalImage.isEmpty()) return false;
  const auto current = maskSettings();
  const bool matting = !current->peopleMaskDisableMatting();
  // The loop below reads both images at the same x and y, so the map must have the exact size of
  // the original.
  const auto scaled = scaledCopyOfImage(saliency, originalImage.size());
  const auto scores = scaled ? scaled->getPixelRepresentation() : nullptr;
  if (!scores) return false;
  if (matting) {
    const int scored = applyScoreTrimap(originalImage, *scores, byteThreshold(current->peopleMaskMinScore()),
                                        byteThreshold(current->peopleMaskMaxScore()));
    // A single counted pixel is enough to go on, unlike the object mask with its minimum of 1000.
    if (scored <= 0) {
      plat::logInfo("Saliency mask: no pixel of the map reaches the score window; nothing found");
      return false;
    }
    oZMattWrapper::runMattingOnMaskedImageAfterBlurUsingAlgo(originalImage, kMattingBlur, kSharedSampling);
  } else {
    for (int y = 0; y < originalImage.height(); ++y) {
      // Without matting the score is used as a soft alpha and the thresholds play no part: a level
      // of 128 gives alpha 128.
      for (int x = 0; x < originalImage.width(); ++x)
        originalImage.getPixelY(x, y)[3] = scores->getPixelY(x, y)[0];
    }
    // The alpha bytes were written through raw pointers, so the image has to be told that it
    // changed.
    originalImage.forceDirty();
  }
  // The scaled map already has the right size and is no longer needed, so its texture is reused to
  // carry the masked pixels.
  scaled->updateTexture(originalImage);
  return applyMaskOnRect(scaled, {0, 0, 1, 1});
}

int KPSailiencyMask::CGImagePropertyOrientationForUIImageOrientation(int orientation) {
  // The index is the UIKit orientation and the entry the matching image property value: 3, right,
  // gives 6. Values outside 0 to 7 are treated as upright, 1.
  static constexpr std::array<int, 8> kPropertyOrientation = {1, 3, 8, 6, 2, 4, 5, 7};
  return orientation >= 0 && orientation < int(kPropertyOrientation.size())
             ? kPropertyOrientation[size_t(orientation)]
             : 1;
}
