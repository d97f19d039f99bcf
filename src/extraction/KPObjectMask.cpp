/*
 * Masks the current layer in two model passes: the first, over a reduced opaque copy, finds the
 * object's box, and the second scores the layer cropped to that box. doMaskCurrentLayer drives
 * both and blocks on a semaphore until each completion has run. The scores then take one of two
 * paths, trimap with optional matting or a direct grey-to-alpha filter, and both end in
 * applyMaskOnRect with the same normalised box the crop was cut from. One lazily created model
 * wrapper serves both passes.
 */
#include "extraction/KPObjectMask.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "extraction/DeepLabV3_1.h"
#include "extraction/ISNet_8.h"
#include "extraction/ImageCopies.h"
#include "extraction/KPContoursFinder.h"
#include "extraction/KPMLSegmentation.h"
#include "extraction/KPObjectExtractor.h"
#include "extraction/oZMattWrapper.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/KPWhiteToColorAndAlphaFilter.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Semaphore.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/SegmentationModel.h"

namespace {

constexpr int kAlphaChannel = 8;
constexpr int kGlobalSampling = 1;

// Scales the source to the given side limit, then fills only the alpha channel with 1, so the
// colours stay. The fill waits for completion, so the returned copy is ready to be read or
// segmented.
std::shared_ptr<KPMetalImage> opaqueCopy(const std::shared_ptr<KPMetalImage>& source, int maxSide) {
  auto copy = scaledCopyOfImage(source, oZUtility::getMaxSizeForMaxDimArbitrarySize(maxSide, source->size()));
  if (!copy) return nullptr;
  copy->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 1, kAlphaChannel, true);
  return copy;
}

// Scores of a two-dimensional array as bytes 0..255, as the unused texture
// forms read them.
template <typename Alpha>
std::shared_ptr<oZImage> pixelsFromScores(const plat::ml::MultiArray& scores, Alpha alphaOf) {
  if (scores.shape().size() != 2 || scores.count() == 0) return nullptr;
  const int width = scores.shape()[0];
  const int height = scores.shape()[1];
  auto pixels = std::make_shared<oZImage>(width, height);
  uint8_t* pixel = pixels->pixelArray();
  for (size_t i = 0; i < scores.count(); ++i, pixel += 4) {
    // The argument order matters: std::min returns its first argument when the comparison with NaN
    // fails, so a NaN score survives to the isnan test and becomes 0 instead of reaching an
    // undefined conversion to int. The conversion truncates: 0.5 gives 127.5 and so level 127.
    const double scaled = std::min(255.0 * scores.valueAt(i), 255.0);
    const int level = std::isnan(scaled) ? 0 : int(std::max(scaled, 0.0));
    pixel[0] = pixel[1] = pixel[2] = 0;
    pixel[3] = alphaOf(level);
  }
  return pixels;
}

std::shared_ptr<KPMetalImage> upload(const std::shared_ptr<oZImage>& pixels) {
  return pixels ? KPMetalImage::createWithImage(*pixels) : nullptr;
}

}  // namespace

KPObjectMask::KPObjectMask() = default;
KPObjectMask::~KPObjectMask() = default;

// Creates the wrapper on first use, so the box pass and the crop pass work with the same instance.
KPMLSegmentation& KPObjectMask::segmentation() {
  if (!mlModel_) mlModel_ = std::make_shared<KPMLSegmentation>();
  return *mlModel_;
}

// Checks only the model that the current setting selects, so the answer can change when
// peopleMaskUseDIS changes.
bool KPObjectMask::isAvailable() {
  const auto& model =
      maskSettings()->peopleMaskUseDIS() ? ISNet_8::description() : DeepLabV3_1::description();
  return plat::ml::SegmentationModel::locate(model).has_value();
}

bool KPObjectMask::doMaskCurrentLayer() {
  plat::Analytics::logEvent("people_mask");
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return false;
  const plat::Rect box = getBoundingBox();
  const plat::Size layerSize = layer->image()->size();
  // The box is normalised, so it is measured in layer pixels here: a width of 0.004 on a 2000
  // pixel layer is 8 and is refused. The size of -1 that getBoundingBox returns on failure gives a
  // negative product and is refused by the same test.
  if (box.size.width * layerSize.width < kMinimumBoxPixels ||
      box.size.height * layerSize.height < kMinimumBoxPixels)
    return false;
  const auto cropImage = cropImageOfLayer(layer->image(), box);
  if (!cropImage) return false;

  const bool useDIS = maskSettings()->peopleMaskUseDIS();
  plat::Semaphore done(0);
  bool result = false;
  // The completion writes to result and done by reference, so this frame must not end before the
  // signal. The wait is skipped when the call reports that it did not start, since no signal is
  // then expected.
  const bool started =
      segmentation().segmentImageTypeCompletion(cropImage, 0, [&](const std::shared_ptr<KPMetalImage>& mask) {
        result = useDIS ? DISRunMaskingOnAndImageCropRect(mask, cropImage, box)
                        : runMaskingOnAndImageCropRect(mask, cropImage, box);
        done.signal();
      });
  if (started) done.wait();
  segmentation().cleanup();
  return started && result;
}

std::shared_ptr<KPMetalImage> KPObjectMask::cropImageOfLayer(const std::shared_ptr<KPMetalImage>& layerImage,
                                                             const plat::Rect& box) {
  // Its own scope: the full-size crop is released before inference.
  const plat::Size size = layerImage->size();
  // The box was measured on a smaller copy, and its normalised form carries it over to the full
  // layer: (0.25, 0.1, 0.5, 0.5) on 4000 x 3000 becomes origin (1000, 300) and size 2000 x 1500.
  const plat::Rect pixels{box.origin.x * size.width, box.origin.y * size.height, box.size.width * size.width,
                          box.size.height * size.height};
  const auto crop = KPMetalImageCropper().cropImageWithCropRect(layerImage, pixels);
  return crop ? opaqueCopy(crop, kCropSide) : nullptr;
}

// With cropping disabled no model is run and the whole layer is the box. Otherwise each failure,
// from a missing layer to a null mask, leaves the negative-size box that doMaskCurrentLayer turns
// into false.
plat::Rect KPObjectMask::getBoundingBox() {
  if (maskSettings()->peopleMaskDisableCrop()) return {0, 0, 1, 1};
  const plat::Rect none{0, 0, -1, -1};
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return none;
  const auto boxImage = opaqueCopy(layer->image(), kBoxSide);
  if (!boxImage) return none;
  plat::Semaphore done(0);
  plat::Rect box = none;
  const bool started =
      segmentation().segmentImageTypeCompletion(boxImage, 0, [&](const std::shared_ptr<KPMetalImage>& mask) {
        // The box must be stored before the signal, because the waiting function returns it as
        // soon as it wakes.
        if (const auto pixels = mask ? mask->getPixelRepresentation() : nullptr) box = boxOfScores(*pixels);
        done.signal();
      });
  if (started) done.wait();
  return box;
}

plat::Rect KPObjectMask::boxOfScores(const oZImage& mask) {
  const int width = mask.width();
  const int height = mask.height();
  // The minima start at the far edge and the maxima at 0, so the first scoring pixel replaces or
  // matches all four.
  int minX = width, minY = height, maxX = 0, maxY = 0;
  bool found = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* pixel = mask.getPixelY(0, y);
    for (int x = 0; x < width; ++x, pixel += 4) {
      if (pixel[0] < kObjectScore) continue;
      found = true;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  // Without this test a small image with no object would get the margins'
  // overlap as a box.
  if (!found) return {0, 0, -1, -1};
  // The margin counts mask pixels, so on a mask a quarter of the layer's width it covers 320 layer
  // pixels. With a width of 1024, minX 50 and maxX 600, left is clipped from -30 to 0 and right is
  // 680, giving x 0 and a width of about 0.66.
  const int left = std::max(minX - kBoxMargin, 0);
  const int top = std::max(minY - kBoxMargin, 0);
  const int right = std::min(maxX + kBoxMargin, width);
  const int bottom = std::min(maxY + kBoxMargin, height);
  return {double(left) / width, double(top) / height, double(right - left) / width,
          double(bottom - top) / height};
}

bool KPObjectMask::runMaskingOnAndImageCropRect(const std::shared_ptr<KPMetalImage>& mask,
                                                const std::shared_ptr<KPMetalImage>& image,
                                                const plat::Rect& cropRect) {
  if (!mask || !image) return false;
  const auto current = maskSettings();
  const bool matting = !current->peopleMaskDisableMatting();
  const float high = current->peopleMaskMaxScore();
  // Without matting both thresholds are the maximum score, which leaves no range of uncertain
  // scores between them. The work then also runs at up to kCropSide instead of kMattingSide, as no
  // matting cost limits the size.
  const float low = matting ? current->peopleMaskMinScore() : high;
  const int limit = matting ? kMattingSide : kCropSide;

  // Scores and image are scaled to one common size so that the trimap step can pair them pixel by
  // pixel.
  const plat::Size workSize = oZUtility::getMaxSizeForMaxDimArbitrarySize(limit, image->size());
  const auto scores = scaledCopyOfImage(mask, workSize);
  const auto work = scaledCopyOfImage(image, workSize);
  const auto scorePixels = scores ? scores->getPixelRepresentation() : nullptr;
  const auto workPixels = work ? work->getPixelRepresentation() : nullptr;
  if (!scorePixels || !workPixels) return false;

  const int counted = applyScoreTrimap(*workPixels, *scorePixels, byteThreshold(low), byteThreshold(high));
  // Too low a count ends the run before matting and before the layer's mask is touched.
  if (counted < kMinimumTrimapPixels) return false;
  if (matting) {
    // The shorter side of the normalised box decides the blur: 0.7 x 0.65 gets 7, while 0.7 x 0.5
    // gets 5.
    const int blur = std::min(cropRect.size.width, cropRect.size.height) > 0.6 ? 7 : 5;
    oZMattWrapper::runMattingOnMaskedImageAfterBlurUsingAlgo(*workPixels, blur, kGlobalSampling);
  }
  // The trimap and matting changed only the pixel copy; without this upload applyMaskOnRect would
  // receive the unmasked image.
  work->updateTexture(*workPixels);
  return applyMaskOnRect(work, cropRect);
}

// Turns the model's grey output straight into the alpha of a white image of the same size. The
// crop image is not needed, and neither the score thresholds nor the matting switch has an effect
// on this path.
bool KPObjectMask::DISRunMaskingOnAndImageCropRect(const std::shared_ptr<KPMetalImage>& mask,
                                                   const std::shared_ptr<KPMetalImage>&,
                                                   const plat::Rect& cropRect) {
  if (!mask) return false;
  const auto alpha = KPMetalImage::createWithSize(mask->size());
  if (!alpha) return false;
  auto filter = std::make_shared<KPWhiteToColorAndAlphaFilter>(KPMetalContext::defaultContext());
  filter->setColor(plat::graphics::Color::white());
  // The target is handed on right after the filter call, so the filter must have finished writing
  // it.
  filter->setWaitForCompletion(true);
  filter->filterImageOnTarget(mask, alpha);
  return applyMaskOnRect(alpha, cropRect);
}

std::shared_ptr<oZImage> KPObjectMask::scorePixels(const plat::ml::MultiArray& scores) {
  // Inverts the level: a score of 0.25 gives level 63 and alpha 192.
  return pixelsFromScores(scores, [](int level) { return uint8_t(std::max(255 - level, 0)); });
}

std::shared_ptr<oZImage> KPObjectMask::scorePixelsThreshold(const plat::ml::MultiArray& scores,
                                                            int threshold) {
  // The comparison includes the threshold: at 127 a score of 0.5, level 127, gives alpha 255,
  // while 0.7, level 178, gives 0.
  return pixelsFromScores(scores, [threshold](int level) { return uint8_t(level <= threshold ? 255 : 0); });
}

std::shared_ptr<KPMetalImage> KPObjectMask::getTextureFrom2DArray(const plat::ml::MultiArray& scores) {
  return upload(scorePixels(scores));
}

std::shared_ptr<KPMetalImage> KPObjectMask::getTextureFrom2DArrayThreshold(const plat::ml::MultiArray& scores,
                                                                           int threshold) {
  return upload(scorePixelsThreshold(scores, threshold));
}

void KPObjectMask::extractObject(const std::shared_ptr<oZImage>& image) {
  if (!image || image->isEmpty()) return;
  oZImage8Bit alpha(image->size());
  alpha.copyFromChannel(*image, 3);
  const auto contours = KPContoursFinder().findContours(alpha);
  // Longest means the most contour points, not the largest area; among equals the first is taken.
  const auto longest = std::max_element(contours.begin(), contours.end(),
                                        [](const auto& a, const auto& b) { return a.size() < b.size(); });
  if (longest == contours.end()) return;
  oZImage8Bit output(image->size());
  KPObjectExtractor extractor;
  // The result goes to a separate buffer and is copied into the alpha channel only after the
  // extractor has succeeded.
  if (!extractor.extractObjectFromInsideContourOutput(image, *longest, output)) return;
  output.copyToChannel(*image, 3);
}
