#pragma once

// Removes a marked object from a picture: every pixel of the image whose
// alpha is not 255 is filled from the rest of the picture by a coarse-to-fine
// patch-match on the GPU, inside a square crop around the mark.
//
// What it promises
// - inpaintImageOnTarget first copies the image into the target and then
//   works on the target only. Code 1: nothing is marked; code 2: more than
//   half of the picture is marked (the target then holds the unchanged copy).
//   Code 0: the target holds the filled picture, its alpha the (possibly
//   widened) mark, and every changed pixel lies inside lastInpaintRect().
// - Runs on the caller's thread; everything goes to the one command queue in
//   order, so later GPU work on the target and any read-back of it see the
//   result.
//
// What it leaves to callers
// - One run at a time per inpainter.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Geometry.h"

class KPInpaintPyramid;
class KPMarkScan;
class KPMetalImage;
class KPNNF;
class KPNNFTiles;
class KPMetalImageCropper;
class KPMTLLab2RGBFilter;
class KPPixelProjector;
class KPThresholdAlphaFilter;

class KPInpainter {
 public:
  static constexpr int32_t kDone = 0;
  static constexpr int32_t kNothingMarked = 1;
  static constexpr int32_t kTooMuchMarked = 2;

  KPInpainter();
  ~KPInpainter();
  KPInpainter(const KPInpainter&) = delete;
  KPInpainter& operator=(const KPInpainter&) = delete;

  int32_t inpaintImageOnTarget(const std::shared_ptr<KPMetalImage>& image,
                               const std::shared_ptr<KPMetalImage>& target);

  // The marked pixels' bounding box found by the last run's crop, in target
  // pixels, last column and row included.
  plat::Rect lastInpaintRect() const { return lastInpaintRect_; }
  void setLastInpaintRect(plat::Rect rect) { lastInpaintRect_ = rect; }

  // The steps of a run.
  // (first marked column, first marked row, last - first column, last - first
  // row), and the marked share of the picture.
  plat::Rect getInpaintRectMarkerAreaRatio(const std::shared_ptr<KPMetalImage>& image, float& ratio) const;
  // Erodes the opaque part by one pixel of a copy whose longer side is 1600
  // and softens its edge.
  void expandMarkedArea(const std::shared_ptr<KPMetalImage>& image) const;
  // The square around the mark (half side at least 190), cut by the image's
  // bounds; `cropRect` is it in fractions of the image.
  std::shared_ptr<KPMetalImage> cropInPaintImageCropRect(const std::shared_ptr<KPMetalImage>& image,
                                                         plat::Rect& cropRect);
  // Fills the crop's holes (alpha 0) at a longer side of at most 256 on the
  // CPU, row-wise when `isHorizontal` and every row has a known pixel (else
  // isHorizontal becomes false), and puts the fill under the crop's colour.
  void primitiveInpaintImageIsHorizontal(const std::shared_ptr<KPMetalImage>& crop, bool& isHorizontal);
  std::shared_ptr<KPInpaintPyramid> constructPyramidMarkAspect(const std::shared_ptr<KPMetalImage>& image,
                                                               float markAspect);
  // Refines the pyramid's levels coarse to fine, each level's field kernels
  // confined to its changeableTiles.
  void refine(const KPInpaintPyramid& pyramid) const;
  // The finest destination back to RGB and the crop's size, projected into
  // the target's crop rectangle, colour only. Only the finest pixels of
  // writeBackRegion are turned back to RGB: the projection changes no other
  // target pixel than the marked ones of lastInpaintRect().
  void writeBack(const KPInpaintPyramid& pyramid, const std::shared_ptr<KPMetalImage>& target);
  // A new image (read, write, render) of scaledSize, holding a scaled copy.
  static std::shared_ptr<KPMetalImage> scaleImageScale(const std::shared_ptr<KPMetalImage>& image,
                                                       float scale);
  // The size times the factor, rounded.
  static plat::Size scaledSize(plat::Size size, float scale);
  // The finest level's pixels (whole pixels, clamped to the level) that the
  // write-back can carry into the marked target pixels `mark` (last column
  // and row included): the projection of the crop rectangle `cropRect`
  // (fractions of a target of `targetSize`) samples the crop scaled back to
  // `scaledBackSize`, which samples the finest level, each with linear
  // filtering.
  static plat::Rect writeBackRegion(plat::Rect mark, plat::Rect cropRect, plat::Size targetSize,
                                    plat::Size scaledBackSize, plat::Size finestSize);

  // The rules of a run.
  // 1 for nothing marked, 2 above half, else 0 (the run goes on).
  static int32_t resultCodeForRatio(float ratio);
  static bool shouldWidenMark(plat::Rect markRect);
  // Row-wise pre-fill and row initialisation for a mark aspect below 4 (NaN
  // and infinity are not).
  static bool isHorizontalForAspect(float markAspect);
  // The crop square for a mark rectangle measured as the driver measures it.
  static plat::Rect cropSquare(plat::Rect markRect, plat::Size imageSize);
  // Working pixels per crop pixel: up to 1600 below it, down to `cap` above it.
  static float workingScale(double longerSide, double cap);
  static int32_t patchSizeForLongerSide(double workingLongerSide);
  // 4032 on the newer device class, else 3000, and no more than the largest
  // field one storage block of `maxStorageBlockBytes` holds (0: no limit).
  static double workingSizeCap(bool newerDeviceClass, uint64_t maxStorageBlockBytes);
  // From the device profile's model identifier and interface idiom.
  static bool isNewerDeviceClass();
  static int coarseLevelsForPatch(int32_t patchSize);
  static int cyclesForLevel(int64_t level);
  // The tiles of `level` whose field entries or rebuilt colours can differ
  // from the pixel's own match at distance 0 and the source's colour: the
  // picture's border, the pixels within half a patch of the level's hole, and
  // the children of every entry of the coarser field that is not its own
  // match at distance 0. The field kernels of the level run on these only.
  static KPNNFTiles changeableTiles(const KPInpaintPyramid& pyramid, int64_t level,
                                    const KPNNF& coarserField);
  // The coarsest level's field, each hole pixel matched to its nearest
  // unmarked pixel (along the rows for a horizontal fill).
  static std::shared_ptr<KPNNF> coarsestField(const KPInpaintPyramid& pyramid);

 private:
  double currentWorkingSizeCap() const;
  // The image's pixels in `region` from Lab back to RGB, through a patch
  // image kept between runs.
  void toRgbInside(const std::shared_ptr<KPMetalImage>& image, plat::Rect region);
  // scaleImageScale into `kept`, which is made anew only when its size is
  // not the scaled size: making an image of the working size costs more than
  // the copy.
  static const std::shared_ptr<KPMetalImage>& scaleImageInto(const std::shared_ptr<KPMetalImage>& image,
                                                             float scale,
                                                             std::shared_ptr<KPMetalImage>& kept);

  plat::Rect lastInpaintRect_;
  // The mark as the run scanned it (first column and row, last - first),
  // for the crop that follows when the scan still holds.
  std::optional<plat::Rect> scannedMark_;
  std::unique_ptr<KPMarkScan> markScan_;
  // The last run's levels, whose images the next run of the same working
  // size takes over.
  std::shared_ptr<KPInpaintPyramid> lastPyramid_;
  std::unique_ptr<KPMetalImageCropper> cropper_;
  std::shared_ptr<KPThresholdAlphaFilter> threshold_;
  std::unique_ptr<KPMTLLab2RGBFilter> toRgb_;
  std::shared_ptr<KPMetalImage> toRgbPatch_;
  // The crop at the working size, and the finest level at the crop's size,
  // kept between runs.
  std::shared_ptr<KPMetalImage> working_;
  std::shared_ptr<KPMetalImage> scaledBack_;
  std::unique_ptr<KPPixelProjector> projector_;
};
