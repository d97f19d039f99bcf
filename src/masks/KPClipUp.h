#pragma once

// Makes a layer's mask from the layer below it: the lower layer's alpha as
// placed on the canvas, seen in this layer's own frame, with alpha 0 outside
// the canvas. The target has the layer image's size.

#include <memory>

class KPLayer;
class KPLayerStack;
class KPMetalImage;

class KPClipUp {
 public:
  // False, with the target untouched, for the bottom layer or a layer that
  // is not in the stack.
  static bool clipUpMaskForLayerOnTarget(KPLayerStack& stack, const std::shared_ptr<KPLayer>& layer,
                                         const std::shared_ptr<KPMetalImage>& target);
};
