#pragma once

// How the import crop dialog hands its outcome back to whoever pushed it.

#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "transform/KPNumberPair.h"

class oZCropViewDelegate {
 public:
  virtual ~oZCropViewDelegate() = default;
  // On accept: the image shown, the crop in fractions of its width and
  // height (origin top-left), and the pixel size of a chosen pixel format
  // (none for a ratio or the free entry). The dialog stays open.
  virtual void imageCroppedCropRectFixedSize(const plat::graphics::Image& image, const plat::Rect& cropRect,
                                             std::optional<KPNumberPair> fixedSize) = 0;
  // Whenever the dialog leaves its navigation stack, accepted or not.
  virtual void cropperCancelled() = 0;
};
