#pragma once

// The levels of one inpainting run, coarsest first: per level the source the
// patches come from (the working image in Lab; its colour blurred at every
// level but the finest, its alpha the mark scaled: 0 hole, 1 known), the
// destination that is rebuilt (at first a copy of the source) and the
// weights that mark the holes for the field (red the known mask, green and
// alpha that mask dilated; blurred at level 0). The two finest levels'
// weights are the third finest's scaled up, of which the field reads red and
// alpha only: they are copied only around that level's hole, the rest of the
// image keeping red and alpha at 1, as the copy gives there. Seven levels with the
// 5-pixel patch, else six; the coarsest has a longer side of about 1/64
// (1/32) of the working image's.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZImage;

class KPInpaintPyramid {
 public:
  // Builds every level from the working image, whose mark is in its alpha;
  // the working image is converted to Lab in place. The images of a
  // `previous` pyramid with the same level sizes are taken over (making
  // images of a level's size costs more than the work on them), and it is
  // left empty.
  KPInpaintPyramid(const std::shared_ptr<KPMetalImage>& image, int32_t patchSize, float scale,
                   bool hInpainting, plat::Rect cropRect, KPInpaintPyramid* previous = nullptr);
  KPInpaintPyramid() = default;

  int64_t numberOfLevels() const { return int64_t(levelSources_.size()); }
  // A level outside 0 .. numberOfLevels() - 1 is a programming error:
  // reported, and null answered.
  std::shared_ptr<KPMetalImage> sourceAtLevel(int64_t level) const;
  std::shared_ptr<KPMetalImage> destinationAtLevel(int64_t level) const;
  // Null outside the levels.
  std::shared_ptr<KPMetalImage> weightsAtLevel(int64_t level) const;

  bool horizontalInpainting() const { return horizontalInpainting_; }
  int32_t patchSize() const { return patchSize_; }
  float scale() const { return scale_; }
  plat::Rect cropRect() const { return cropRect_; }

  // 7 below a patch of 6, else 6.
  static int levelCountForPatch(int32_t patchSize);
  // The coarsest level's longer side: 2 to the power (log2 of the working
  // image's longer side - (levels - 1)), rounded half away from zero.
  static double coarsestLongerSide(double longerSide, int levels);
  // The level whose weights a level's weights are made from: itself up to
  // the third finest level, that level above it (scaled up).
  static int64_t weightsSourceLevel(int64_t level, int64_t levels);
  // The blurred inner glow's amount at a level whose longer side is `levelSide`.
  static int weightsAmount(double coarsestSide, double levelSide);
  // The pixels of `weightsSize` that a scaled copy of `weights` (linear
  // filtering) can give a red or alpha below 1: those whose samples reach a
  // pixel of the weights with red or alpha below 255. Empty when there is none.
  static plat::Rect scaledWeightsHole(const oZImage& weights, plat::Size weightsSize);
  // The image into the target: byte for byte when both are textures of one
  // size and format that the CPU does not share, else by the copy pass
  // (scaled to the target). Not waited for.
  static void copyImageBytes(const std::shared_ptr<KPMetalImage>& image,
                             const std::shared_ptr<KPMetalImage>& target);
  // The image's pixels `region` (whole pixels) into the target at `at`, byte
  // for byte, when both are textures of one format that the CPU does not
  // share and the region fits both; false (nothing done) otherwise. Not
  // waited for.
  static bool copyRegionBytes(const std::shared_ptr<KPMetalImage>& image, plat::Rect region,
                              const std::shared_ptr<KPMetalImage>& target, plat::Point at);

 private:
  void buildLevel(size_t level, const std::shared_ptr<KPMetalImage>& image, double coarsestSide,
                  std::shared_ptr<oZImage>& computedWeights);
  void copyWeightsAroundHole(size_t level, size_t from, std::shared_ptr<oZImage>& computedWeights);

  std::vector<std::shared_ptr<KPMetalImage>> levelSources_;
  std::vector<std::shared_ptr<KPMetalImage>> levelDestinations_;
  std::vector<std::shared_ptr<KPMetalImage>> levelWeights_;
  // Per level, the weights' pixels outside which red and alpha are 1 (the
  // whole image while its contents are unknown); kept with the images.
  std::vector<plat::Rect> weightsHoles_;
  bool horizontalInpainting_ = false;
  int32_t patchSize_ = 0;
  float scale_ = 1.0f;
  plat::Rect cropRect_;
};
