/*
 * Makes the mask in two projections: the layer below is drawn onto a canvas-sized scratch image,
 * then that canvas is drawn through the inverse of this layer's placement into the target.
 */
#include "masks/KPClipUp.h"

#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPLayerProjector.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"

namespace {

constexpr KPLayerProjector::Quad kWholeTarget{-1, -1, 1, -1, -1, 1, 1, 1};

int indexOfLayer(const KPLayerStack& stack, const std::shared_ptr<KPLayer>& layer) {
  for (int i = 0; i < stack.numberOfLayers(); ++i) {
    if (stack.layerAtIndex(i) == layer) return i;
  }
  return -1;
}

}  // namespace

bool KPClipUp::clipUpMaskForLayerOnTarget(KPLayerStack& stack, const std::shared_ptr<KPLayer>& layer,
                                          const std::shared_ptr<KPMetalImage>& target) {
  const int index = indexOfLayer(stack, layer);
  // Only a layer that is not found is logged; the bottom layer, index 0, fails quietly.
  if (index < 0) plat::logError("Clip up: layer {} is not in the stack", layer ? layer->layerID() : -1);
  if (index <= 0 || !target) return false;
  const auto below = stack.layerAtIndex(index - 1);
  const plat::Size base = stack.baseSize();
  const auto canvasAspect = float(base.width / base.height);

  auto canvas = KPMetalImage::createWithSize(base);
  oZBlendInfo belowPlacement = below->blendInfo();
  // Full opacity, so that the lower layer's own alpha setting does not thin the mask.
  belowPlacement.alpha = 1;
  KPLayerProjector allChannels;
  allChannels.projctLayerWithBlendInfoBaseAspectAndVerticesOnTarget(below, belowPlacement, canvasAspect,
                                                                    kWholeTarget, canvas);

  oZBlendInfo inverse = layer->blendInfo();
  inverse.alpha = 1;
  // Saved before the inversion overwrites it, as the last projection needs the layer's own aspect:
  // a 1000 x 500 canvas with scale 0.5 x 1 gives 500 / 500 = 1.
  const plat::Size scale = inverse.scale;
  oZBlendInfoInvert(inverse, canvasAspect);
  KPLayerProjector alphaOnly(plat::gpu::ColorWriteMask::Alpha);
  alphaOnly.projctImageWithBlendInfoBaseAspectAndVerticesOnTarget(
      canvas, inverse, float((base.width * scale.width) / (base.height * scale.height)), kWholeTarget,
      target);
  return true;
}
