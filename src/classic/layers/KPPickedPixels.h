#pragma once

// Pixels of what the image picker hands over, made ready to become a layer:
// a picked image cut to its crop rectangle, or a mask-library item with its
// mask in the alpha channel, each scaled so that its longer side is at most
// the given limit, or an empty layer's pixels. Null when there is nothing
// to make.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class oZImage;

class KPPickedPixels {
 public:
  // Origins below 0 become 0 and sizes above 1 become 1; the core's crop
  // then keeps only what lies inside the image.
  static plat::Rect clampCropRect(plat::Rect crop);
  // The GPU limit, or the larger side of a fixed output size.
  static float maxSideFor(std::optional<plat::Size> fixedSize);
  static std::shared_ptr<oZImage> fromImage(const plat::graphics::Image& image, plat::Rect crop,
                                            float maxSide);
  static std::shared_ptr<oZImage> fromMaskItem(int32_t index, float maxSide);
  // An empty layer: mid-grey and fully transparent, of the canvas's size.
  static std::shared_ptr<oZImage> emptyLayer(plat::Size canvas);
};
