/*
 * Fills the marked hole of a picture with patches from its surroundings. inpaintImageOnTarget
 * copies the picture to the target, measures the mark, and crops around it; the crop gets a rough
 * fill and is scaled to a working size that decides patch size and level count. refine then
 * carries one nearest-neighbour field from the coarsest pyramid level to the finest, and writeBack
 * projects the finest destination onto the target. State passes between these steps through
 * members: the scanned mark, the last mark rectangle and the previous pyramid with its reusable
 * images. The steps therefore depend on their order, and one object serves one run at a time.
 */
#include "brushes/KPInpainter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "brushes/KPInpaintPyramid.h"
#include "brushes/KPMarkScan.h"
#include "brushes/KPNNF.h"
#include "brushes/KPNNFTiles.h"
#include "brushes/KPOuterGlow.h"
#include "brushes/oZPrimitiveInPainter.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMTLLab2RGBFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/KPPixelProjector.h"
#include "gpu/KPThresholdAlphaFilter.h"
#include "platform/foundation/Invariant.h"
#include "platform/gpu/Device.h"

namespace {

constexpr double kMinimumWorkingSide = 1600.0;
constexpr double kNewerClassCap = 4032.0;
constexpr double kOlderClassCap = 3000.0;
constexpr double kWideningSide = 1600.0;
constexpr double kWidenAbove = 256.0;
constexpr double kMinimumHalfCrop = 190.0;
constexpr int kPreFillMaxSide = 256;
constexpr int kWideningAmount = 3;
constexpr float kKnownThreshold = 0.95f;
constexpr float kMaxMarkedRatio = 0.5f;
constexpr float kHorizontalAspectBelow = 4.0f;
constexpr int kAlphaChannel = 8;
constexpr uint32_t kColourWriteMask = 14;
constexpr int kSearchPasses = 5;
constexpr int kDownsampleSampleSize = 3;
const plat::Size kSearchRange{0.3, 0.09};
// Finest pixels beyond those the write-back's linear samples fall between,
// for the GPU's rounding of sample positions.
constexpr int kWriteBackMargin = 1;

using MarkBounds = KPMarkScan::Bounds;

// The bounds include their last pixel, so width and height here are last minus first: columns 10
// to 19 give 9. Adding them to the origin gives the last column back, which the crop relies on
// when it turns this rectangle into bounds again.
plat::Rect markRectOf(const MarkBounds& bounds) {
  return {double(bounds.x0), double(bounds.y0), double(bounds.x1 - bounds.x0), double(bounds.y1 - bounds.y0)};
}

double longerSideOf(plat::Size size) {
  return std::max(size.width, size.height);
}

// Both ends are included, so a span holds last - first + 1 pixels.
struct Span {
  int first = 0;
  int last = 0;
};

// One axis of writeBackRegion: the marked target pixels first..last, of a
// projected crop starting at `cropOrigin` and `cropSide` long (target
// pixels), scaled back to `scaledSide` from `finestSide` pixels. A projected
// pixel samples the scaled crop at its centre, between two of its pixels;
// each of those samples the finest level at its centre, between two pixels.
Span finestSpan(double first, double last, double cropOrigin, double cropSide, double scaledSide,
                double finestSide) {
  const auto scaledPixel = [&](double target) {
    return std::floor((target + 0.5 - cropOrigin) / cropSide * scaledSide - 0.5);
  };
  // Example: from 1600 finest to 400 scaled pixels, scaled pixel 100 has its centre at 100.5 / 400
  // x 1600 - 0.5 = 401.5, between finest pixels 401 and 402; the floor gives the lower one.
  const auto finestPixel = [&](double scaled) {
    return std::floor((scaled + 0.5) / scaledSide * finestSide - 0.5);
  };
  const int end = int(finestSide) - 1;
  // The lower end takes the left neighbour of both samplings, the upper end the right one: + 1.0
  // for the scaled pixel, + 1 for the finest. The clamp keeps marks at the picture's edge inside
  // the level.
  return {std::clamp(int(finestPixel(scaledPixel(first))) - kWriteBackMargin, 0, end),
          std::clamp(int(finestPixel(scaledPixel(last) + 1.0)) + 1 + kWriteBackMargin, 0, end)};
}

}  // namespace

KPInpainter::KPInpainter() : markScan_(std::make_unique<KPMarkScan>()) {}
KPInpainter::~KPInpainter() = default;

// A ratio of exactly 0.5 is still filled; only more than half is refused. An unmarked picture and
// a scan that answered nothing both arrive here as 0.
int32_t KPInpainter::resultCodeForRatio(float ratio) {
  if (ratio == 0.0f) return kNothingMarked;
  if (ratio > kMaxMarkedRatio) return kTooMuchMarked;
  return kDone;
}

// Both sides must exceed the limit, so a long thin mark of 2000 by 100 is left as it is.
bool KPInpainter::shouldWidenMark(plat::Rect markRect) {
  return markRect.size.width > kWidenAbove && markRect.size.height > kWidenAbove;
}

// The aspect is width over height: 300 by 100 gives 3 and starts as horizontal, 500 by 100 gives 5
// and does not. The pre-fill can still switch horizontal off, but never on.
bool KPInpainter::isHorizontalForAspect(float markAspect) {
  return markAspect < kHorizontalAspectBelow;
}

// Half the side is the mark's whole longer side, which leaves known surroundings to take patches
// from, and at least 190. The picture's edges cut it: a 100 by 60 mark at (50, 50) has its centre
// at (100, 80), so the crop runs from (0, 0) to (290, 270) and is no longer square.
plat::Rect KPInpainter::cropSquare(plat::Rect markRect, plat::Size imageSize) {
  const double centreX = markRect.origin.x + markRect.size.width / 2.0;
  const double centreY = markRect.origin.y + markRect.size.height / 2.0;
  const double half = std::max({markRect.size.width, markRect.size.height, kMinimumHalfCrop});
  const double left = std::max(centreX - half, 0.0);
  const double top = std::max(centreY - half, 0.0);
  const double right = std::min(centreX + half, imageSize.width);
  const double bottom = std::min(centreY + half, imageSize.height);
  return {left, top, std::max(right - left, 0.0), std::max(bottom - top, 0.0)};
}

// Small crops are enlarged, large ones reduced, the rest kept: 400 gives 4, 2000 gives 1, 5000
// with a cap of 4000 gives 0.8. The cap is tested last so that it also wins when it lies below the
// 1600 minimum.
float KPInpainter::workingScale(double longerSide, double cap) {
  if (longerSide <= 0.0) return 1.0f;
  float scale = 1.0f;
  if (longerSide < kMinimumWorkingSide) scale = float(kMinimumWorkingSide / longerSide);
  if (longerSide > cap) scale = float(cap / longerSide);
  return scale;
}

// The patch is kept odd so that it has a centre pixel with equal halves around it. 1600 gives 4.4,
// cut to 4 and raised to 5; 3000 gives 8.25, cut to 8 and raised to 9; 4032 gives 11.
int32_t KPInpainter::patchSizeForLongerSide(double workingLongerSide) {
  auto patch = int32_t(workingLongerSide * 11.0 / 4000.0);
  if (patch % 2 == 0) ++patch;
  return std::clamp(patch, int32_t(5), int32_t(11));
}

// A square field of side s needs s x s entries in one storage block, so the block's size bounds
// the side. If an entry took 16 bytes, a block of 134217728 bytes would hold a side of 2896, and
// the cap would be 2864. A limit of 0 counts as unknown and leaves the device class's cap.
double KPInpainter::workingSizeCap(bool newerDeviceClass, uint64_t maxStorageBlockBytes) {
  const double cap = newerDeviceClass ? kNewerClassCap : kOlderClassCap;
  if (maxStorageBlockBytes == 0) return cap;
  // The finest level may exceed the working size by up to half the coarsest
  // level's scale (32 pixels with seven levels).
  const double fieldSide = std::floor(std::sqrt(double(maxStorageBlockBytes) / double(sizeof(KPNNF::Entry))));
  return std::min(cap, fieldSide - 32.0);
}

bool KPInpainter::isNewerDeviceClass() {
  return oZCommon::isInterfaceiPhone() ? oZCommon::isiPhone7OrAbove() : oZCommon::isiPadProOrAbove();
}

int KPInpainter::coarseLevelsForPatch(int32_t patchSize) {
  return patchSize == 5 ? 2 : 1;
}

// Gives 4, 4, 3, 3, 3 and then 1 from level 5 on. A single cycle above level 0 means no search at
// all, since refine searches there only from the second cycle; those large levels live off the
// field scaled up to them.
int KPInpainter::cyclesForLevel(int64_t level) {
  if (level <= 1) return 4;
  if (level <= 4) return 3;
  return 1;
}

double KPInpainter::currentWorkingSizeCap() const {
  const auto context = KPMetalContext::defaultContext();
  const uint64_t limit =
      context && context->device() ? context->device()->limits().maxStorageBufferBlockSize : uint64_t(0);
  return workingSizeCap(isNewerDeviceClass(), limit);
}

// Rounding to whole pixels means that scaling there and back need not return the exact size, which
// is why writeBackRegion is given the real sizes instead of a scale.
plat::Size KPInpainter::scaledSize(plat::Size size, float scale) {
  return {std::round(size.width * double(scale)), std::round(size.height * double(scale))};
}

std::shared_ptr<KPMetalImage> KPInpainter::scaleImageScale(const std::shared_ptr<KPMetalImage>& image,
                                                           float scale) {
  // Starting from null makes each call create its own image, so the result shares nothing with the
  // kept ones.
  std::shared_ptr<KPMetalImage> scaled;
  return scaleImageInto(image, scale, scaled);
}

const std::shared_ptr<KPMetalImage>& KPInpainter::scaleImageInto(const std::shared_ptr<KPMetalImage>& image,
                                                                 float scale,
                                                                 std::shared_ptr<KPMetalImage>& kept) {
  const plat::Size size = scaledSize(image->size(), scale);
  // The kept image is replaced only when the size changes. Its old contents do not matter, as the
  // copy overwrites them, but anyone still holding it from an earlier call sees the new picture.
  if (!kept || kept->size() != size)
    kept = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  kept->copyImage(image);
  return kept;
}

plat::Rect KPInpainter::writeBackRegion(plat::Rect mark, plat::Rect cropRect, plat::Size targetSize,
                                        plat::Size scaledBackSize, plat::Size finestSize) {
  // The crop is snapped with the projector's own rule, so the region is computed for the same
  // rectangle that the projection will cover. The result is in fractions of the target, hence the
  // multiplications below.
  const plat::Rect crop = KPPixelProjector::snapRectToTarget(cropRect, targetSize);
  // The mark's width counts pixels, so 1 is taken off to name its last marked column.
  const Span x =
      finestSpan(mark.origin.x, mark.origin.x + mark.size.width - 1.0, crop.origin.x * targetSize.width,
                 crop.size.width * targetSize.width, scaledBackSize.width, finestSize.width);
  const Span y =
      finestSpan(mark.origin.y, mark.origin.y + mark.size.height - 1.0, crop.origin.y * targetSize.height,
                 crop.size.height * targetSize.height, scaledBackSize.height, finestSize.height);
  return {double(x.first), double(y.first), double(x.last - x.first + 1), double(y.last - y.first + 1)};
}

plat::Rect KPInpainter::getInpaintRectMarkerAreaRatio(const std::shared_ptr<KPMetalImage>& image,
                                                      float& ratio) const {
  ratio = 0.0f;
  const auto bounds = markScan_->scanImage(image);
  if (!bounds) return {};
  const plat::Size size = image->size();
  // The product is formed in size_t, so a large picture cannot overflow an int. 50000 marked
  // pixels in 1000 by 1000 give 0.05.
  ratio = float(bounds->count) / float(size_t(size.width) * size_t(size.height));
  return markRectOf(*bounds);
}

void KPInpainter::expandMarkedArea(const std::shared_ptr<KPMetalImage>& image) const {
  // Widening at a fixed longer side makes its amount follow the picture's size: 3 pixels at 1600
  // correspond to 7.5 in a picture 4000 long. Only alpha is copied back, so the picture's colours
  // do not go through the scaling.
  const auto copy = scaleImageScale(image, float(kWideningSide / longerSideOf(image->size())));
  KPOuterGlow().outerGlowOfOnAmount(copy, copy, kWideningAmount);
  image->copyChannelsChannels(copy, kAlphaChannel);
}

std::shared_ptr<KPMetalImage> KPInpainter::cropInPaintImageCropRect(
    const std::shared_ptr<KPMetalImage>& image, plat::Rect& cropRect) {
  std::optional<MarkBounds> bounds;
  if (scannedMark_) {
    // Rebuilds the bounds from the earlier scan. The count is a filler that this method does not
    // read.
    bounds = MarkBounds{int(scannedMark_->origin.x), int(scannedMark_->origin.y),
                        int(scannedMark_->origin.x + scannedMark_->size.width),
                        int(scannedMark_->origin.y + scannedMark_->size.height), 1};
    // Used once, then dropped, so that a later picture cannot be cropped by this one's mark.
    scannedMark_.reset();
  } else {
    bounds = markScan_->scanImage(image);
  }
  if (!bounds) {
    cropRect = {0, 0, 1, 1};
    return image;
  }
  // Here the rectangle counts pixels, 10 to 19 giving 10, because writeBackRegion needs the full
  // extent of the mark.
  lastInpaintRect_ = {double(bounds->x0), double(bounds->y0), double(bounds->x1 - bounds->x0 + 1),
                      double(bounds->y1 - bounds->y0 + 1)};
  const plat::Size size = image->size();
  const plat::Rect square = cropSquare(markRectOf(*bounds), size);
  auto crop = KPMetalImage::createWithSizeAndUsage(square.size, KPMetalImage::kReadWriteRenderUsage);
  if (!cropper_) cropper_ = std::make_unique<KPMetalImageCropper>();
  cropper_->cropImageWithCropRectOnTarget(image, square, crop);
  // Stored as fractions of the picture, the form the projector takes, so it stays valid whatever
  // size the crop is later scaled to.
  cropRect = {square.origin.x / size.width, square.origin.y / size.height, square.size.width / size.width,
              square.size.height / size.height};
  return crop;
}

void KPInpainter::primitiveInpaintImageIsHorizontal(const std::shared_ptr<KPMetalImage>& crop,
                                                    bool& isHorizontal) {
  const plat::Size smallSize = oZUtility::getMaxSizeForMaxDimArbitrarySize(kPreFillMaxSide, crop->size());
  const auto small = KPMetalImage::createWithSizeAndUsage(smallSize, KPMetalImage::kReadWriteRenderUsage);
  small->copyImage(crop);
  const auto mark = small->getPixelRepresentation();
  // Without a read-back the crop goes on without a rough fill, and the direction stays as the
  // caller chose it.
  if (!mark) return;
  oZImage work;
  work.copyImage(*mark);
  const oZPrimitiveInPainter painter;
  // The first fill only gives the blur something sensible inside the hole, so that it does not
  // drag the marked content into its surroundings. Restoring the alpha then reopens the hole for
  // the fill that counts.
  painter.inpaintMaskedHole(work);
  work.stackBlurImage(1);
  work.copyAlpha(*mark);
  // A failed horizontal fill clears the caller's flag as well, so the pyramid and the field's
  // initialisation follow the same choice as the fill that was actually used.
  if (isHorizontal && !painter.inpaintHorizontalMaskedHole(work)) isHorizontal = false;
  if (!isHorizontal) painter.inpaintMaskedHole(work);
  // The fills make the reduced copy opaque; its alpha goes back to the mark
  // as the copy from the crop gave it.
  work.copyAlpha(*mark);
  small->updateTexture(work);
  if (!projector_) projector_ = std::make_unique<KPPixelProjector>(kColourWriteMask);
  projector_->projectImageOnTargetInsideRect(small, crop, {0, 0, 1, 1});
}

std::shared_ptr<KPInpaintPyramid> KPInpainter::constructPyramidMarkAspect(
    const std::shared_ptr<KPMetalImage>& image, float markAspect) {
  plat::Rect cropRect;
  const auto crop = cropInPaintImageCropRect(image, cropRect);
  if (!threshold_) threshold_ = std::make_shared<KPThresholdAlphaFilter>(KPMetalContext::defaultContext());
  threshold_->setThreshold(kKnownThreshold);
  // Run on the crop before anything else reads its alpha, so the pre-fill and the pyramid work
  // from the same thresholded mark.
  threshold_->filterImageOnTarget(crop, crop);
  bool horizontal = isHorizontalForAspect(markAspect);
  primitiveInpaintImageIsHorizontal(crop, horizontal);
  const double longer = longerSideOf(crop->size());
  const float scale = workingScale(longer, currentWorkingSizeCap());
  // At scale 1 the crop itself becomes the working image and is turned to Lab in place. Otherwise
  // the kept image is reused. For example a crop 400 long is scaled by 4 to 1600, which gives
  // patch 5 and seven levels.
  const auto working = scale == 1.0f ? crop : scaleImageInto(crop, scale, working_);
  const int32_t patch = patchSizeForLongerSide(longerSideOf(working->size()));
  // The old pyramid is still owned by the member while the new one takes over its images; the
  // assignment releases its empty shell only afterwards.
  lastPyramid_ =
      std::make_shared<KPInpaintPyramid>(working, patch, scale, horizontal, cropRect, lastPyramid_.get());
  return lastPyramid_;
}

// Collects the tiles in which the scaled-up field can differ from a plain doubling: the border a
// patch would overhang, the children of entries changed at the coarser level, and the hole with
// half a patch around it. Leaving one of them out would keep outdated matches there.
KPNNFTiles KPInpainter::changeableTiles(const KPInpaintPyramid& pyramid, int64_t level,
                                        const KPNNF& coarserField) {
  const auto destination = pyramid.destinationAtLevel(level);
  if (!destination) return {};
  KPNNFTiles tiles(destination->size());
  const int halfPatch = pyramid.patchSize() / 2;
  tiles.markBorder(halfPatch);
  coarserField.markChangedChildren(tiles);
  // Reads the level the weights were made from instead of the scaled copy, which means the same
  // hole from far fewer pixels at the two finest levels.
  const auto weights =
      pyramid.weightsAtLevel(KPInpaintPyramid::weightsSourceLevel(level, pyramid.numberOfLevels()));
  const auto marker = weights ? weights->getPixelRepresentation() : nullptr;
  if (!marker || marker->width() == 0) {
    plat::reportInvariant("KPInpainter::changeableTiles", "no weights to find level {}'s hole in", level);
    // When the hole cannot be found, all tiles are processed: slower, but none is missed.
    return KPNNFTiles::all(destination->size());
  }
  // The ratio is how many level pixels one marker pixel covers: 1 for a level with its own
  // weights, 2 for the second finest, 4 for the finest.
  tiles.markHoleOf(*marker, int(std::lround(destination->size().width / double(marker->width()))), halfPatch);
  return tiles;
}

std::shared_ptr<KPNNF> KPInpainter::coarsestField(const KPInpaintPyramid& pyramid) {
  const auto source = pyramid.sourceAtLevel(0);
  const auto destination = pyramid.destinationAtLevel(0);
  const auto marker = pyramid.weightsAtLevel(0);
  auto field = std::make_shared<KPNNF>(destination->size(), source->size(), pyramid.patchSize());
  field->setSrcImage(source);
  field->setDstImage(destination);
  // Picks where the first matches come from: the nearest known pixel along the row for a
  // horizontal fill, else the nearest in any direction.
  if (pyramid.horizontalInpainting()) {
    field->initializeWithNearestXAndMarker(marker);
  } else {
    field->initializeWithNearestEuclideanAndMarker(marker);
  }
  return field;
}

void KPInpainter::refine(const KPInpaintPyramid& pyramid) const {
  // The destinations' alpha is left as the build made it: the kernels read
  // their colour only, and the write-back takes colour only.
  const int32_t patch = pyramid.patchSize();
  const int coarseLevels = coarseLevelsForPatch(patch);
  const int64_t finest = pyramid.numberOfLevels() - 1;
  std::shared_ptr<KPNNF> field;
  for (int64_t level = 0; level <= finest; ++level) {
    const auto source = pyramid.sourceAtLevel(level);
    const auto destination = pyramid.destinationAtLevel(level);
    const auto marker = pyramid.weightsAtLevel(level);
    if (level == 0) {
      field = coarsestField(pyramid);
    } else {
      // The coarser field must still be alive here, as both the tiles and the new matches derive
      // from it; the assignment then lets it go.
      field = field->cloneAndScaleUp2xWithSourceDestinationWithMarkerOnTiles(
          source, destination, marker, changeableTiles(pyramid, level, *field));
      // Stopping leaves the finest destination as the pyramid built it, so the write-back still
      // has the rough fill to use.
      if (!field) return;
    }
    const int cycles = cyclesForLevel(level);
    for (int cycle = 0; cycle < cycles; ++cycle) {
      // Level 0 searches in each cycle, as its field is only a first guess. Finer levels begin
      // with a field already refined below them, so their first cycle goes straight to the
      // rebuild.
      if (level == 0 || cycle > 0) {
        // Counts down from 5, so the odd passes 5, 3 and 1 run forward and 4 and 2 backward. The
        // coarse levels probe the neighbours twice per pass, the others once.
        for (int pass = kSearchPasses; pass >= 1; --pass) {
          if (level < coarseLevels) {
            field->runIterationInRangeForwardWithMarker(kSearchRange, pass % 2 == 1, marker);
            if (patch >= 6) field->downsampleWithMarkerSampleSize(marker, kDownsampleSampleSize);
            field->probeNeighboursWithMarker(marker);
          }
          field->probeNeighboursWithMarker(marker);
        }
      }
      // A level's rebuild feeds its next cycle's searches, and the finest
      // level's last one is the fill; the finer level starts from its own
      // images, so a coarser level's last rebuild would go unread.
      if (level > 0 && (cycle + 1 < cycles || level == finest))
        field->inpaintNormalizedImageWithMarker(destination, marker);
    }
  }
}

void KPInpainter::toRgbInside(const std::shared_ptr<KPMetalImage>& image, plat::Rect region) {
  if (!toRgb_) toRgb_ = std::make_unique<KPMTLLab2RGBFilter>(KPMetalContext::defaultContext());
  // The patch only grows, so that holes of changing sizes do not make a new
  // one each run; the filter turns all of it, and the region goes back.
  const plat::Size patchSize = toRgbPatch_
                                   ? plat::Size{std::max(toRgbPatch_->size().width, region.size.width),
                                                std::max(toRgbPatch_->size().height, region.size.height)}
                                   : region.size;
  if (!toRgbPatch_ || toRgbPatch_->size() != patchSize)
    toRgbPatch_ = KPMetalImage::createWithSizeAndUsage(patchSize, KPMetalImage::kReadWriteRenderUsage);
  if (!KPInpaintPyramid::copyRegionBytes(image, region, toRgbPatch_, {0, 0})) {
    plat::reportInvariant("KPInpainter::toRgbInside", "the level cannot be copied by regions; turned whole");
    toRgb_->filterImageOnTarget(image, image);
    return;
  }
  // This also converts leftovers of earlier runs outside the region, which is harmless, since only
  // the region's size is copied back.
  toRgb_->filterImageOnTarget(toRgbPatch_, toRgbPatch_);
  KPInpaintPyramid::copyRegionBytes(toRgbPatch_, {{0, 0}, region.size}, image, region.origin);
}

void KPInpainter::writeBack(const KPInpaintPyramid& pyramid, const std::shared_ptr<KPMetalImage>& target) {
  auto finest = pyramid.destinationAtLevel(pyramid.numberOfLevels() - 1);
  if (!finest) return;
  const float backScale = 1.0f / pyramid.scale();
  const plat::Size scaledBack =
      pyramid.scale() != 1.0f ? scaledSize(finest->size(), backScale) : finest->size();
  // The conversion has to precede the scaling and projection, which expect RGB. The rest of the
  // level stays in Lab, so the region must cover each pixel that a marked target pixel samples.
  toRgbInside(finest, writeBackRegion(lastInpaintRect_, pyramid.cropRect(), target->size(), scaledBack,
                                      finest->size()));
  if (pyramid.scale() != 1.0f) finest = scaleImageInto(finest, backScale, scaledBack_);
  if (!projector_) projector_ = std::make_unique<KPPixelProjector>(kColourWriteMask);
  projector_->projectImageOnTargetInsideRect(finest, target, pyramid.cropRect());
}

int32_t KPInpainter::inpaintImageOnTarget(const std::shared_ptr<KPMetalImage>& image,
                                          const std::shared_ptr<KPMetalImage>& target) {
  if (!image || !target || !image->texture() || image->size() != target->size()) {
    plat::reportInvariant("KPInpainter::inpaintImageOnTarget", "needs an image and a target of one size");
    return kNothingMarked;
  }
  // From here on the work happens on the target and the source image is only read. When the mark
  // is empty or too large, the target is already a plain copy of the picture.
  KPInpaintPyramid::copyImageBytes(image, target);
  float ratio = 0.0f;
  const plat::Rect mark = getInpaintRectMarkerAreaRatio(target, ratio);
  if (const int32_t code = resultCodeForRatio(ratio); code != kDone) return code;
  // Unless widening changes the mark, the crop takes it from this scan
  // rather than reading the picture back again.
  if (shouldWidenMark(mark)) {
    expandMarkedArea(target);
  } else {
    scannedMark_ = mark;
  }
  // Taken from the mark as scanned, before any widening.
  const float aspect = float(mark.size.width) / float(mark.size.height);
  const auto pyramid = constructPyramidMarkAspect(target, aspect);
  if (pyramid->numberOfLevels() == 0) return kDone;
  refine(*pyramid);
  writeBack(*pyramid, target);
  return kDone;
}
