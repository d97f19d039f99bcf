#pragma once

// The object mask: the learned segmentation models (ISNet_8, DeepLabV3_1), run
// first on a copy of the layer of at most 1024 pixels to find the object's
// box, then on the layer cropped to that box; the scores become a trimap
// refined by global-sampling matting (or, with the ISNet_8 model, the grey
// output is the alpha itself). The result replaces the layer's mask as one
// mask-history step. Settings are read from KPMaskSettings on every run.

#include <memory>
#include <optional>

#include "extraction/KPAutoMask.h"
#include "platform/graphics/Geometry.h"

class KPMLSegmentation;
class KPMetalImage;
class oZImage;

namespace plat::ml {
class MultiArray;
}

class KPObjectMask : public KPAutoMask {
 public:
  static constexpr int kBoxSide = 1024;
  static constexpr int kCropSide = 4096;
  static constexpr int kMattingSide = 1024;
  static constexpr int kBoxMargin = 80;
  static constexpr int kObjectScore = 6;
  static constexpr int kMinimumBoxPixels = 10;
  static constexpr int kMinimumTrimapPixels = 1000;

  KPObjectMask();
  ~KPObjectMask() override;

  bool maskCurrentLayer() override { return doMaskCurrentLayer(); }
  // The model file the mask settings choose is in one of the model folders.
  bool isAvailable() override;
  bool doMaskCurrentLayer();
  // Normalised to the layer; a negative size when no object was found.
  plat::Rect getBoundingBox();
  bool runMaskingOnAndImageCropRect(const std::shared_ptr<KPMetalImage>& mask,
                                    const std::shared_ptr<KPMetalImage>& image, const plat::Rect& cropRect);
  bool DISRunMaskingOnAndImageCropRect(const std::shared_ptr<KPMetalImage>& mask,
                                       const std::shared_ptr<KPMetalImage>& image,
                                       const plat::Rect& cropRect);
  // The box of the pixels whose red score is at least kObjectScore, widened
  // by kBoxMargin pixels and clipped to the image, normalised to its size;
  // (0, 0, -1, -1) when no pixel scores.
  static plat::Rect boxOfScores(const oZImage& mask);

  // Used by no caller: scores (int32, float32 or double; width = the first
  // extent, height = the second) as alpha 255 - min(255 x score, 255),
  // clamped at 0; and as alpha 255 where min(255 x score, 255), clamped at
  // 0, is at most `threshold`, else 0. Colour 0.
  static std::shared_ptr<oZImage> scorePixels(const plat::ml::MultiArray& scores);
  static std::shared_ptr<oZImage> scorePixelsThreshold(const plat::ml::MultiArray& scores, int threshold);
  static std::shared_ptr<KPMetalImage> getTextureFrom2DArray(const plat::ml::MultiArray& scores);
  static std::shared_ptr<KPMetalImage> getTextureFrom2DArrayThreshold(const plat::ml::MultiArray& scores,
                                                                      int threshold);
  // Used by no screen: the image's alpha is replaced by the object the
  // extractor finds inside the longest contour of that alpha; nothing is
  // done when the alpha has no contour.
  void extractObject(const std::shared_ptr<oZImage>& image);

  const std::shared_ptr<KPMLSegmentation>& mlModel() const { return mlModel_; }

 private:
  KPMLSegmentation& segmentation();
  // The crop image: the layer inside the box, at most kCropSide pixels,
  // opaque.
  static std::shared_ptr<KPMetalImage> cropImageOfLayer(const std::shared_ptr<KPMetalImage>& layerImage,
                                                        const plat::Rect& box);

  std::shared_ptr<KPMLSegmentation> mlModel_;
  // Kept for symmetry with the people mask; nothing sets or reads them.
  std::shared_ptr<void> visionModel_;
  std::shared_ptr<oZImage> debugImage_;
};
