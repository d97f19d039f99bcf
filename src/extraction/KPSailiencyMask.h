#pragma once

// The saliency mask: the saliency map of the current layer (no model file
// needed) turned into a trimap with the object mask's score window, refined
// by shared-sampling matting, and applied to the whole layer as one
// mask-history step. With matting off the map itself is the mask.
// It answers NO when no map could be computed, so the screens can say that
// nothing was found.

#include <memory>

#include "extraction/KPAutoMask.h"

class KPMetalImage;
class oZImage;

class KPSailiencyMask : public KPAutoMask {
 public:
  static constexpr int kWorkingSide = 1024;
  static constexpr int kMattingBlur = 20;

  bool maskCurrentLayer() override { return doMaskCurrentLayer(); }
  bool doMaskCurrentLayer();
  // `saliency`'s red channel is the map; `originalImage` is the layer copy
  // the map was made from and receives the mask in its alpha.
  bool applyMattingAndMaskOriginalImage(const std::shared_ptr<KPMetalImage>& saliency,
                                        oZImage& originalImage);
  // The image-property orientation (1..8) of a platform image orientation
  // (0..7, up, down, left, right and their mirrors); 1 for any other value.
  static int CGImagePropertyOrientationForUIImageOrientation(int orientation);
};
