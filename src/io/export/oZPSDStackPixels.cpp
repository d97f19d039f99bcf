/*
 * Draws layers and shadows on the GPU and brings the results back as pixels in main memory. Layers
 * and shadows share one path: the method checks its source, placedOnCanvas draws it onto a new
 * target, and readBack fetches the pixels; the composite is flattened by the stack and goes
 * straight to readBack. A failure is logged here and reaches the caller as a null or empty image.
 */
#include "io/export/oZPSDStackPixels.h"

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPImageTransformer.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"

namespace {

std::shared_ptr<oZImage> readBack(const std::shared_ptr<KPMetalImage>& image, const char* what) {
  // An image without a texture counts as unreadable. An empty result is logged but still returned,
  // so callers must test isEmpty() as well as null.
  auto pixels = image && image->texture() ? image->getPixelRepresentation() : nullptr;
  if (!pixels || pixels->isEmpty()) plat::logError("The PSD {} could not be read back from the GPU", what);
  return pixels;
}

// The composite draws the current layer through its saved filter while live
// filters are on.
std::shared_ptr<KPMetalImage> imageAsShown(const KPLayerStack& stack, int index, const KPLayer& layer) {
  // Layers other than the current one keep their stored image, even while live filters are on.
  if (index != stack.currentLayerIndex() || !KPCompositorEnvironment::current()->enableActiveFilter())
    return layer.image();
  return KPActiveFilter::imageUnderLiveFilter(layer.image(), layer.attributes());
}

}  // namespace

// Defined here because destroying transformer_ needs the complete KPImageTransformer, which the
// header only declares.
oZPSDStackPixels::oZPSDStackPixels() = default;
oZPSDStackPixels::~oZPSDStackPixels() = default;

std::shared_ptr<oZImage> oZPSDStackPixels::placedOnCanvas(const std::shared_ptr<KPMetalImage>& image,
                                                          const oZBlendInfo& placement, plat::Size size,
                                                          const char* what) {
  if (!transformer_) {
    transformer_ = std::make_unique<KPImageTransformer>();
    // The composite cuts a turned layer at its edges without softening them.
    transformer_->setDisableAntiAlias(true);
  }
  const auto target = KPMetalImage::createWithSize(size);
  // The uncovered canvas must read as transparent white.
  transformer_->setClearColorWithRedGreenBlueAlpha(1, 1, 1, 0);
  transformer_->transformImageWithInfoOnTarget(image, placement, target);
  return readBack(target, what);
}

std::shared_ptr<oZImage> oZPSDStackPixels::layerPixels(KPLayerStack& stack, int index, plat::Size size) {
  const auto layer = stack.layerAtIndex(index);
  if (!layer || !layer->image() || !layer->image()->texture()) {
    plat::logError("Layer {} of the stack has no image to write into the PSD file", index);
    return nullptr;
  }
  return placedOnCanvas(imageAsShown(stack, index, *layer), layer->blendInfo(), size, "layer");
}

std::shared_ptr<oZImage> oZPSDStackPixels::castShadowPixels(KPLayerStack& stack, int index, plat::Size size) {
  const auto layer = stack.layerAtIndex(index);
  // The refresh has to come before shadowImage() is read below; when it answers false there is
  // nothing to draw and the method ends.
  if (!layer || !stack.refreshShadowImageForLayer(layer)) {
    plat::logError("Layer {} of the stack has no cast shadow to write into the PSD file", index);
    return nullptr;
  }
  // The shadow image covers the canvas, as the composite draws it.
  return placedOnCanvas(layer->shadowImage(), oZBlendInfoMakeDefault(), size, "cast shadow");
}

std::shared_ptr<oZImage> oZPSDStackPixels::compositePixels(KPLayerStack& stack, bool preview) {
  // A null result needs no test here, as readBack handles and logs it.
  const auto flattened =
      preview ? stack.getFlattenImageOfSizeIsBlackBackground(kPreviewSide, false) : stack.getFlattenImage();
  return readBack(flattened, "composite");
}
