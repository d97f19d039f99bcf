#pragma once

#include "platform/graphics/Image.h"

namespace plat::imageio {

// Scaling of decoded pictures (area averaging when shrinking, so thumbnails
// do not shimmer). Orientation and scale of the input are kept.
class ImageResizer {
 public:
  // Exactly the given pixel size; the input when it already has it.
  static graphics::Image resized(const graphics::Image& image, int width, int height);
  // The largest size with the image's aspect ratio that fits in the box.
  static graphics::Image resizedToFit(const graphics::Image& image, int boxWidth, int boxHeight);
  // The smallest size with the image's aspect ratio that covers the box.
  static graphics::Image resizedToFill(const graphics::Image& image, int boxWidth, int boxHeight);
};

}  // namespace plat::imageio
