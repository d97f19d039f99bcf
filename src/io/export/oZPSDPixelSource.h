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
  // transparent white (255, 255, 255, 0), turned as the composite turns it;
  // the layer's pixels as the composite shows them (the current layer with
  // the live saved filter rendered in) replace the covered ones, neither
  // faded by its opacity nor blended. Null when the pixels cannot be made.
  virtual std::shared_ptr<oZImage> layerPixels(KPLayerStack& stack, int index, plat::Size size) = 0;
  // The cast shadow of layer `index` on a canvas of `size` that starts as
  // transparent white: its colour and blurred silhouette as the composite
  // draws them under the layer, without the shadow's opacity. Null when the
  // layer has no shadow to draw or the pixels cannot be made.
  virtual std::shared_ptr<oZImage> castShadowPixels(KPLayerStack& stack, int index, plat::Size size) = 0;
  // The visible layers merged as saved: at the canvas size, or in preview
  // mode fitted into 1024 pixels over the checkerboard. Null when the pixels
  // cannot be made.
  virtual std::shared_ptr<oZImage> compositePixels(KPLayerStack& stack, bool preview) = 0;
};
