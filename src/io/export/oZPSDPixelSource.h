#pragma once

// Where a PSD document gets its pixels: each layer drawn at its placement on
// a canvas, and the composite of the stack. The document asks for one image
// at a time and drops it before asking for the next, so only one full-size
// read-back exists at a time. Pixels are straight RGBA8, rows from the top.

#include <memory>

#include "platform/graphics/Geometry.h"

class KPLayerStack;
class oZImage;

class oZPSDPixelSource {
 public:
  virtual ~oZPSDPixelSource() = default;
  // Layer `index` of the stack placed on a canvas of `size` that starts as
  // transparent white (255, 255, 255, 0); the layer's own pixels replace the
  // covered ones, neither faded by its opacity nor blended. Null when the
  // pixels cannot be made.
  virtual std::shared_ptr<oZImage> layerPixels(KPLayerStack& stack, int index, plat::Size size) = 0;
  // The visible layers merged as saved: at the canvas size, or in preview
  // mode fitted into 1024 pixels over the checkerboard. Null when the pixels
  // cannot be made.
  virtual std::shared_ptr<oZImage> compositePixels(KPLayerStack& stack, bool preview) = 0;
};
